// The sequencer's MIDI ports: byte translation both ways, the hand-off from the playing threads
// and the sender thread, the sources and the input thread, and the announced port changes.
#include "midi/palsamidiport.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "devices/pmididevice.h"
#include "devices/pportregistry.h"
#include "midi/pcapturebuffer.h"
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "transport/tgtransport.h"

#include "base/startthread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>

namespace vorn {

namespace {

// The count of data bytes after a status: channel messages by their kind, system common
// messages by their number; -1 for an undefined system status.
int32_t dataBytesOf(uint8_t status)
{
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }
    switch (status) {
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF: return 0;
    default: return -1;
    }
}

// The sequencer's kind of a system message, and back.
constexpr struct
{
    uint8_t status;
    snd_seq_event_type_t type;
} kSystemKinds[] = {
    {0xF1, SND_SEQ_EVENT_QFRAME}, {0xF2, SND_SEQ_EVENT_SONGPOS}, {0xF3, SND_SEQ_EVENT_SONGSEL},
    {0xF6, SND_SEQ_EVENT_TUNE_REQUEST}, {0xF8, SND_SEQ_EVENT_CLOCK}, {0xFA, SND_SEQ_EVENT_START},
    {0xFB, SND_SEQ_EVENT_CONTINUE}, {0xFC, SND_SEQ_EVENT_STOP}, {0xFE, SND_SEQ_EVENT_SENSING},
    {0xFF, SND_SEQ_EVENT_RESET},
};

void fillMessageEvent(snd_seq_event_t& event, uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint8_t channel = status & 0x0F;
    if (status >= 0xF0) {
        for (const auto& kind : kSystemKinds)
            if (kind.status == status)
                event.type = kind.type;
        snd_seq_ev_set_fixed(&event);
        event.data.control.value = status == 0xF2 ? (data2 << 7) | data1 : data1;
        return;
    }
    switch (status & 0xF0) {
    case 0x80: snd_seq_ev_set_noteoff(&event, channel, data1, data2); break;
    case 0x90: snd_seq_ev_set_noteon(&event, channel, data1, data2); break;
    case 0xA0: snd_seq_ev_set_keypress(&event, channel, data1, data2); break;
    case 0xB0: snd_seq_ev_set_controller(&event, channel, data1, data2); break;
    case 0xC0: snd_seq_ev_set_pgmchange(&event, channel, data1); break;
    case 0xD0: snd_seq_ev_set_chanpress(&event, channel, data1); break;
    default: snd_seq_ev_set_pitchbend(&event, channel, ((data2 << 7) | data1) - 8192); break;
    }
}

// A withdrawal travels through the ring as the sender's address with its lowest bit set; events
// are objects and never have it.
constexpr uintptr_t kDropTag = 1;
// A withdrawal of one event travels as the address of the event that is like it with its second
// bit set: events, from the pool's blocks, have neither bit.
constexpr uintptr_t kDropOneTag = 2;
// The sender a closing queued by closeLater travels as: it withdraws every event.
alignas(4) constexpr char kEverySender[4] = {};
// The time of held entries the sink refused: they go out first at the next drain, in their
// order, ahead of every entry held for a time, one sent at once too.
constexpr double kRefused = -std::numeric_limits<double>::infinity();

uint8_t low7(int value) { return static_cast<uint8_t>(value & 0x7F); }

} // namespace

int32_t PAlsaMidiTranslator::translate(const uint8_t* bytes, int32_t count, snd_seq_event_t* events, int32_t capacity)
{
    int32_t made = 0;
    int32_t at = 0;
    while (bytes && at < count && made < capacity) {
        const uint8_t byte = bytes[at];
        if (byte == 0xF0) {
            // The message runs to its F7; any other status but a real-time byte cuts it short
            // and starts the next message.
            runningStatus_ = 0;
            pendingStatus_ = 0;
            int32_t end = at + 1;
            while (end < count && (bytes[end] < 0x80 || bytes[end] >= 0xF8))
                ++end;
            if (end >= count)
                break;
            if (bytes[end] != 0xF7) {
                at = end;
                continue;
            }
            const int32_t length = end + 1 - at;
            snd_seq_event_t& event = events[made++];
            snd_seq_ev_clear(&event);
            snd_seq_ev_set_sysex(&event, static_cast<unsigned int>(length), const_cast<uint8_t*>(bytes + at));
            at += length;
            continue;
        }
        uint8_t status = runningStatus_;
        uint8_t data[2] = {0, 0};
        int32_t got = 0;
        if (byte >= 0xF1) {
            // A real-time byte may stand anywhere and keeps the running status and a message
            // the last call's bytes ended inside; a system common message ends both.
            status = byte;
            if (byte < 0xF8) {
                runningStatus_ = 0;
                pendingStatus_ = 0;
            }
            ++at;
            if (dataBytesOf(status) < 0)
                continue;
        } else if (byte & 0x80) {
            runningStatus_ = status = byte;
            pendingStatus_ = 0;
            ++at;
        } else if (pendingStatus_ != 0) {
            // The data bytes finish the message the last call's bytes ended inside.
            status = pendingStatus_;
            got = pendingCount_;
            data[0] = pending_[0];
            data[1] = pending_[1];
            pendingStatus_ = 0;
        } else if (runningStatus_ == 0) {
            ++at;
            continue;
        }
        // The message's data bytes. A real-time byte among them is an event of its own, made
        // before the message it interrupts; any other status in the middle of a message starts
        // the next one.
        const int32_t needed = dataBytesOf(status);
        int32_t next = at;
        while (got < needed && next < count && made < capacity) {
            const uint8_t inside = bytes[next];
            if (inside < 0x80) {
                data[got++] = inside;
                ++next;
                continue;
            }
            if (inside < 0xF8)
                break;
            ++next;
            if (dataBytesOf(inside) == 0) {
                snd_seq_event_t& event = events[made++];
                snd_seq_ev_clear(&event);
                fillMessageEvent(event, inside, 0, 0);
            }
        }
        if (made >= capacity)
            break;
        if (got < needed) {
            if (next >= count) {
                // The bytes end inside the message: the next call's finish it.
                pendingStatus_ = status;
                pendingCount_ = got;
                pending_[0] = data[0];
                pending_[1] = data[1];
                break;
            }
            at = next;
            continue;
        }
        snd_seq_event_t& event = events[made++];
        snd_seq_ev_clear(&event);
        fillMessageEvent(event, status, data[0], data[1]);
        at = next;
    }
    return made;
}

int32_t PAlsaMidiTranslator::bytesOf(const PMidiEvent& event, uint8_t (&scratch)[3], const uint8_t*& bytes)
{
    if (event.isTypeOf("PSysexEvent")) {
        // Only one whole message goes out: F0, data bytes, F7. A chunk without its F0 (stored
        // bytes come unchecked) or with a status inside would reach the device as other
        // messages, a note-on among them; what follows the F7 is no part of it.
        const auto& sysex = static_cast<const PSysexEvent&>(event);
        bytes = sysex.getBytes();
        const int32_t count = sysex.getByteCount();
        if (count < 2 || bytes[0] != 0xF0)
            return 0;
        int32_t end = 1;
        while (end < count && bytes[end] < 0x80)
            ++end;
        return end < count && bytes[end] == 0xF7 ? end + 1 : 0;
    }
    // A stored data byte may have its top bit set (the model keeps any byte): as it stands it
    // would be read as a status, the message lost or another one sent.
    scratch[0] = event.getStatus();
    scratch[1] = low7(event.getData1());
    scratch[2] = low7(event.getData2());
    bytes = scratch;
    return 1 + std::max(0, dataBytesOf(scratch[0]));
}

int32_t PAlsaMidiTranslator::messageOf(const snd_seq_event_t& event, uint8_t (&message)[3])
{
    // Another program's values are not bound to a data byte's range: taken modulo 128 a
    // velocity of 128 would end the note. A value beyond the range counts as the nearest one in
    // it; a key or controller number beyond it names none and makes no message.
    const auto channelMessage = [&](uint8_t kind, int data1, int data2) {
        const int channel = kind == 0x80 || kind == 0x90 || kind == 0xA0 ? event.data.note.channel : event.data.control.channel;
        message[0] = static_cast<uint8_t>(kind | (channel & 0x0F));
        message[1] = static_cast<uint8_t>(std::clamp(data1, 0, 127));
        message[2] = static_cast<uint8_t>(std::clamp(data2, 0, 127));
        return 1 + dataBytesOf(kind);
    };
    const auto numbered = [&](uint8_t kind, unsigned number, int value) {
        return number > 127 ? 0 : channelMessage(kind, static_cast<int>(number), value);
    };
    switch (event.type) {
    case SND_SEQ_EVENT_NOTEON: return numbered(0x90, event.data.note.note, event.data.note.velocity);
    case SND_SEQ_EVENT_NOTEOFF: return numbered(0x80, event.data.note.note, event.data.note.velocity);
    case SND_SEQ_EVENT_KEYPRESS: return numbered(0xA0, event.data.note.note, event.data.note.velocity);
    case SND_SEQ_EVENT_CONTROLLER: return numbered(0xB0, event.data.control.param, event.data.control.value);
    case SND_SEQ_EVENT_PGMCHANGE: return channelMessage(0xC0, event.data.control.value, 0);
    case SND_SEQ_EVENT_CHANPRESS: return channelMessage(0xD0, event.data.control.value, 0);
    case SND_SEQ_EVENT_PITCHBEND: {
        // Limited before the centre is added: the sum of a value near the largest would overflow.
        const int value = std::clamp(event.data.control.value, -8192, 8191) + 8192;
        return channelMessage(0xE0, value & 0x7F, value >> 7);
    }
    default: break;
    }
    for (const auto& kind : kSystemKinds)
        if (kind.type == event.type) {
            const int32_t data = dataBytesOf(kind.status);
            const int value = std::clamp(event.data.control.value, 0, data == 2 ? 16383 : 127);
            message[0] = kind.status;
            message[1] = low7(value);
            message[2] = low7(value >> 7);
            return 1 + data;
        }
    return 0;
}

PAlsaMidiDestination::PAlsaMidiDestination(IAlsaEventSink& sink, Clock clock, FromPlayback fromPlayback)
    : sink_(sink), clock_(clock), fromPlayback_(fromPlayback)
{
    // Room for every event the ring can hold and a note-off for each.
    held_.reserve(2 * kQueueSize);
}

PAlsaMidiDestination::~PAlsaMidiDestination()
{
    void* item = nullptr;
    while (ring_.popOne(item))
        releaseItem(item);
    for (const Held& held : held_)
        held.event->release();
}

void PAlsaMidiDestination::releaseItem(void* item)
{
    const auto tagged = reinterpret_cast<uintptr_t>(item);
    if (!(tagged & kDropTag))
        reinterpret_cast<PMidiEvent*>(tagged & ~kDropOneTag)->release();
}

void PAlsaMidiDestination::takeOver(PAlsaMidiDestination& before)
{
    // The rings are of one size and this one is still empty: what the other holds fits, in its
    // order.
    void* item = nullptr;
    while (before.ring_.popOne(item))
        if (!push(item))
            releaseItem(item);
    held_.swap(before.held_);
    std::copy(std::begin(before.unended_), std::end(before.unended_), std::begin(unended_));
    std::copy(std::begin(before.struck_), std::end(before.struck_), std::begin(struck_));
}

bool PAlsaMidiDestination::push(void* item)
{
    bool pushed = false;
    {
        FScopedLock held(pushing_);
        pushed = ring_.push(item);
    }
    if (!pushed)
        dropped_.fetch_add(1, std::memory_order_relaxed);
    return pushed;
}

int32_t PAlsaMidiDestination::receiveEvent(PMidiEvent* event)
{
    if (!event)
        return 0;
    event->addRef();
    if (!push(event))
        event->release();
    return 0;
}

void PAlsaMidiDestination::dropEventsOf(const void* sender)
{
    push(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(sender) | kDropTag));
}

void PAlsaMidiDestination::closeLater()
{
    // Taken before the closing, each goes out with the note-offs held; one of a key whose notes
    // all get their note-off from those does not go out (countKey).
    for (size_t key = 0; key < std::size(unended_); ++key) {
        if (unended_[key] == 0)
            continue;
        IPtr<PMidiEvent> off = IPtr<PMidiEvent>::adopt(
            new PMidiEvent(static_cast<uint8_t>(0x80 | key / 128), static_cast<uint8_t>(key % 128), 0));
        receiveEvent(off.get());
    }
    dropEventsOf(kEverySender);
}

bool PAlsaMidiDestination::soundsNotes() const
{
    return std::any_of(std::begin(unended_), std::end(unended_), [](uint8_t count) { return count > 0; });
}

void PAlsaMidiDestination::dropEvent(PMidiEvent* like)
{
    if (!like)
        return;
    like->addRef();
    if (!push(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(like) | kDropOneTag)))
        like->release();
}

void PAlsaMidiDestination::take(void* item, double now)
{
    const auto tagged = reinterpret_cast<uintptr_t>(item);
    if (tagged & kDropTag) {
        const auto* sender = reinterpret_cast<const void*>(tagged & ~kDropTag);
        if (sender == kEverySender)
            withdraw([](const PMidiEvent&) { return true; });
        else
            withdraw([sender](const PMidiEvent& event) { return event.getSender() == sender; });
        return;
    }
    if (tagged & kDropOneTag) {
        auto* like = reinterpret_cast<PMidiEvent*>(tagged & ~kDropOneTag);
        // The first held entry of such an event names it; a note's note-off, held after it,
        // is the same event.
        const auto named = std::find_if(held_.begin(), held_.end(),
                                        [like](const Held& held) { return held.event->isLike(*like); });
        if (named != held_.end()) {
            const PMidiEvent* event = named->event;
            const bool toCome = !named->noteOff && isStruck(*event) && named->time >= 0.0;
            const double time = named->time;
            withdraw([event](const PMidiEvent& held) { return &held == event; });
            // A note still to come had ended the notes of its key where it goes out.
            if (toCome)
                giveBackRoom(*like, time);
        }
        like->release();
        return;
    }
    auto* event = static_cast<PMidiEvent*>(item);
    const bool noteOff = endsByNoteOff(*event);
    // The queue keeps its reserved room: allocating here would break the sender thread's rules.
    if (held_.size() + (noteOff ? 2 : 1) > held_.capacity()) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        event->release();
        return;
    }
    const double time = placedTime(*event);
    // A note sent at once ends its length after now.
    double end = (time < 0.0 ? now : time) + event->getLength();
    if (isStruck(*event))
        makeRoomForNote(*event, time, end);
    const size_t held = hold({time, event, false});
    // The note-off goes before a note-on at its time, handed over earlier or later (a repeated
    // note, or another sender's note of the key), but after its own note-on, which a note without
    // a length has at that time too.
    if (noteOff) {
        event->addRef();
        hold({end, event, true}, held + 1);
    }
}

template <class Withdrawn> void PAlsaMidiDestination::withdraw(Withdrawn withdrawn)
{
    // One pass in time order, closing up the kept entries in place: sorting them apart would
    // take a buffer. A note that already sounds is ended now, and a note-off handed over goes out
    // now, for it may end one; so does the rest of a system-exclusive message part of which went
    // out, else the device would have it cut short. What else has not gone out is dropped, with
    // the note-off of a note-on that is still held (it comes after it in time order, so the pass
    // has not reached it yet).
    // While refused entries wait, what goes out now waits behind them, refused too. The kept
    // refused entries stay together at the front.
    bool refusing = heldAfter(kRefused) != held_.begin();
    bool ended = false;
    auto kept = held_.begin();
    auto refused = held_.begin();
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (!withdrawn(*it->event)) {
            if (it->time == kRefused)
                ++refused;
            *kept++ = *it;
            continue;
        }
        if (!it->noteOff && endsByNoteOff(*it->event)) {
            const auto pair = std::find_if(it + 1, held_.end(), [event = it->event](const Held& held) {
                return held.noteOff && held.event == event;
            });
            if (pair != held_.end())
                pair->noteOff = false;
        }
        if (it->noteOff || it->event->isNoteOff() || it->sent > 0) {
            refusing = refusing || !send(*it);
            if (refusing) {
                // Kept behind the refused entries before it, with its reference.
                it->time = kRefused;
                *kept = *it;
                std::rotate(refused, kept, kept + 1);
                ++refused;
                ++kept;
                continue;
            }
            ended = true;
        }
        it->event->release();
    }
    held_.erase(kept, held_.end());
    if (ended)
        sink_.flush();
}

void PAlsaMidiDestination::close()
{
    drain();
    withdraw([](const PMidiEvent&) { return true; });
}

bool PAlsaMidiDestination::isStruck(const PMidiEvent& event)
{
    return (event.getStatus() & 0xF0) == PMidiEvent::kNoteOn && event.getData2() != 0;
}

void PAlsaMidiDestination::makeRoomForNote(const PMidiEvent& event, double time, double& end)
{
    // A synth ends a key at the first note-off it gets: of two notes of one key and channel that
    // overlap, the one that goes out first ends where the other goes out, so that no note-off is
    // left over to cut the later note, or one after it, short. What goes out first is what is
    // held first: a note sent at once goes ahead of all that is held for a time.
    const auto sameKey = [&event](const PMidiEvent& other) {
        return (other.getStatus() & 0x0F) == (event.getStatus() & 0x0F) &&
               (other.getData1() & 0x7F) == (event.getData1() & 0x7F);
    };
    for (;;) {
        auto earlier = held_.end();
        // Where the note-on of the earlier note is still held, its note-off stays behind it.
        size_t behindItsNote = 0;
        for (auto it = heldAfter(time); it != held_.end(); ++it) {
            if (!sameKey(*it->event))
                continue;
            if (!it->noteOff) {
                // A note of the key that goes out later, by this one's end, ends it.
                if (isStruck(*it->event) && it->time <= end)
                    end = it->time;
                continue;
            }
            const auto struck = std::find_if(held_.begin(), it, [&it](const Held& held) {
                return !held.noteOff && held.event == it->event;
            });
            if (struck == it || struck->time <= time) {
                earlier = it;
                behindItsNote = struck == it ? 0 : size_t(struck - held_.begin()) + 1;
            }
        }
        if (earlier == held_.end())
            return;
        // Its note-off goes ahead of the note-on, at the note-on's place in time.
        Held moved = *earlier;
        held_.erase(earlier);
        moved.time = time;
        hold(moved, behindItsNote);
    }
}

double PAlsaMidiDestination::placedTime(const PMidiEvent& event) const
{
    const bool playback = (event.getFlags() & PEvent::kInputClockTime) != 0 && event.getTime() >= 0.0;
    return playback && fromPlayback_ ? fromPlayback_(event.getTime()) : event.getTime();
}

void PAlsaMidiDestination::giveBackRoom(const PMidiEvent& withdrawn, double time)
{
    const size_t key = keyOf(withdrawn);
    for (size_t i = 0; i < held_.size();) {
        const Held& off = held_[i];
        if (!off.noteOff || off.time != time || keyOf(*off.event) != key) {
            ++i;
            continue;
        }
        // Its note-on, where it is still held, and otherwise the time it was placed at: a note
        // sent at once has none to go by and keeps its end.
        const auto struck = std::find_if(held_.begin(), held_.begin() + std::ptrdiff_t(i), [&off](const Held& held) {
            return !held.noteOff && held.event == off.event;
        });
        const bool stillHeld = struck != held_.begin() + std::ptrdiff_t(i);
        const double start = stillHeld ? struck->time : placedTime(*off.event);
        double end = start + off.event->getLength();
        // A note of the key that goes out later still ends it there.
        for (size_t j = i + 1; j < held_.size() && held_[j].time <= end; ++j)
            if (!held_[j].noteOff && isStruck(*held_[j].event) && keyOf(*held_[j].event) == key) {
                end = held_[j].time;
                break;
            }
        if (start < 0.0 || end <= time) {
            ++i;
            continue;
        }
        Held moved = off;
        held_.erase(held_.begin() + std::ptrdiff_t(i));
        moved.time = end;
        hold(moved, stillHeld ? size_t(struck - held_.begin()) + 1 : 0);
    }
}

bool PAlsaMidiDestination::endsByNoteOff(const PMidiEvent& event)
{
    if (!isStruck(event))
        return false;
    // A note of no length would sound until a note-off that never comes; one passed thru gets
    // the note-off of its key's release.
    return event.endsAtItsLength();
}

std::vector<PAlsaMidiDestination::Held>::iterator PAlsaMidiDestination::heldAfter(double time, size_t from)
{
    return std::upper_bound(held_.begin() + std::ptrdiff_t(from), held_.end(), time,
                            [](double at, const Held& queued) { return at < queued.time; });
}

size_t PAlsaMidiDestination::hold(const Held& held, size_t from)
{
    const auto first = held_.begin() + std::ptrdiff_t(from);
    auto place = heldAfter(held.time, from);
    // Of one time the note-offs go first, then what a note sounds with, then the notes, whoever
    // sent them first (two tracks on one channel): a pedal pressed where a note ends must not
    // hold it. Passed thru at once a message keeps the order it was played in.
    const auto setsUp = [](const Held& queued) { return queued.time >= 0.0 && queued.event->setsUpNotes(); };
    if (held.noteOff || setsUp(held)) {
        const auto sameTime = std::lower_bound(first, place, held.time,
                                               [](const Held& queued, double time) { return queued.time < time; });
        const bool noteOff = held.noteOff;
        place = std::find_if(sameTime, place, [noteOff, &setsUp](const Held& queued) {
            return !queued.noteOff && (isStruck(*queued.event) || (noteOff && setsUp(queued)));
        });
    }
    const size_t index = size_t(place - held_.begin());
    held_.insert(place, held);
    return index;
}

size_t PAlsaMidiDestination::keyOf(const PMidiEvent& event)
{
    return size_t(event.getStatus() & 0x0F) * 128 + (event.getData1() & 0x7F);
}

bool PAlsaMidiDestination::countKey(const Held& held)
{
    const PMidiEvent& event = *held.event;
    const bool noteOff = held.noteOff || event.isNoteOff();
    if (!noteOff && !isStruck(event))
        return true;
    const size_t key = keyOf(event);
    if (!noteOff) {
        struck_[key] = true;
        if (unended_[key] < UINT8_MAX)
            ++unended_[key];
        return true;
    }
    // A key struck here whose notes have all had their note-off sounds nothing of ours: the
    // sender's closing after a withdrawal that ended its notes here would end them twice.
    if (struck_[key] && unended_[key] == 0)
        return false;
    if (unended_[key] > 0)
        --unended_[key];
    return true;
}

bool PAlsaMidiDestination::send(Held& held)
{
    const size_t key = keyOf(*held.event);
    const uint8_t unended = unended_[key];
    const bool struck = struck_[key];
    if (!countKey(held))
        return true;
    const PMidiEvent& event = *held.event;
    uint8_t scratch[3];
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    if (held.noteOff) {
        scratch[0] = static_cast<uint8_t>(0x80 | (event.getStatus() & 0x0F));
        scratch[1] = low7(event.getData1());
        scratch[2] = low7(event.getOffVelocity());
        bytes = scratch;
        count = 3;
    } else {
        count = PAlsaMidiTranslator::bytesOf(event, scratch, bytes);
    }
    if (count >= 2 && bytes[0] == 0xF0) {
        // A whole system-exclusive message (bytesOf gives no other with F0), in chunks: as one
        // event a long one would not fit the sequencer's output buffer, which refuses it for
        // good. A refused chunk and those after it go out later.
        for (int32_t at = held.sent; at < count; at += kSysexChunk) {
            snd_seq_event_t chunk;
            snd_seq_ev_clear(&chunk);
            snd_seq_ev_set_sysex(&chunk, static_cast<unsigned int>(std::min(kSysexChunk, count - at)),
                                 const_cast<uint8_t*>(bytes + at));
            if (!sink_.output(chunk)) {
                held.sent = at;
                return false;
            }
        }
        return true;
    }
    // Each event is translated on its own: a running status left by one must not give meaning
    // to the bytes of the next.
    PAlsaMidiTranslator translator;
    snd_seq_event_t translated[4];
    // Bytes of one message make one event at most: a refused entry has sent nothing.
    const int32_t made = translator.translate(bytes, count, translated, 4);
    for (int32_t i = 0; i < made; ++i)
        if (!sink_.output(translated[i])) {
            // It goes out again: its key counts as it did before.
            unended_[key] = unended;
            struck_[key] = struck;
            return false;
        }
    if (made > 0)
        PMidiOutputActivity::note(bytes[0], count >= 3 ? bytes[2] : 0);
    return true;
}

void PAlsaMidiDestination::drain()
{
    const double now = clock_();
    void* item = nullptr;
    while (ring_.popOne(item))
        take(item, now);
    const auto due = heldAfter(now);
    if (due == held_.begin())
        return;
    auto it = held_.begin();
    for (; it != due && send(*it); ++it)
        it->event->release();
    // The sink refused one: it and the due entries after it wait for the next drain.
    for (auto refused = it; refused != due; ++refused)
        refused->time = kRefused;
    held_.erase(held_.begin(), it);
    sink_.flush();
}

bool PAlsaOutput::output(snd_seq_event_t& event)
{
    // Opened without blocking: a full output pool answers -EAGAIN instead of waiting, and the
    // event is refused to go out later. Another error may come from an event stuck at the head
    // of a full buffer: flushed past it, the buffer takes this one. An error that lasts then
    // (an event longer than the output buffer) would hold back every later event: it is dropped.
    int result = buffer_.put(event);
    if (result < 0 && result != -EAGAIN) {
        flush();
        result = buffer_.put(event);
        if (result < 0 && result != -EAGAIN)
            dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    return result != -EAGAIN;
}

void PAlsaOutput::flush()
{
    // Each turn drops one event of the buffer, so the turns end with it.
    for (;;) {
        const int result = buffer_.drain();
        if (result >= 0 || result == -EAGAIN || result == -EINTR)
            return;
        if (buffer_.dropHead() < 0)
            return;
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

PAlsaMidiSource::PAlsaMidiSource(PMidiOutput* port)
    : port_(port), sysexEvent_(IPtr<PSysexEvent>::adopt(new PSysexEvent))
{
    sysex_.reserve(kSysexCapacity);
    sysexEvent_->reserve(kSysexCapacity);
}

PAlsaMidiSource::~PAlsaMidiSource() = default;

void PAlsaMidiSource::receive(const snd_seq_event_t& event, double time)
{
    if (event.type == SND_SEQ_EVENT_SYSEX) {
        // Only an event of variable length carries its bytes after it, where the pointer leads:
        // in any other the pointer is what the sender put there.
        if (snd_seq_ev_is_variable(&event))
            receiveSysex(static_cast<const uint8_t*>(event.data.ext.ptr), static_cast<int32_t>(event.data.ext.len),
                         time);
        return;
    }
    if (event.type == SND_SEQ_EVENT_CONTROL14 || event.type == SND_SEQ_EVENT_NONREGPARAM ||
        event.type == SND_SEQ_EVENT_REGPARAM) {
        receiveControllers(event, time);
        return;
    }
    uint8_t message[3];
    if (PAlsaMidiTranslator::messageOf(event, message) == 0)
        return;
    PMidiInputActivity::note(message[0], message[1], message[2]);
    noteHeld(message[0], message[1], message[2]);
    deliver(message[0], message[1], message[2], time);
}

void PAlsaMidiSource::noteHeld(uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint8_t kind = status & 0xF0;
    const size_t channel = status & 0x0F;
    if (kind == 0x80 || kind == 0x90) {
        held_[channel * 128 + data1] = kind == 0x90 && data2 != 0;
        return;
    }
    if (kind != 0xB0)
        return;
    for (size_t place = 0; place < std::size(kHoldPedals); ++place)
        if (kHoldPedals[place] == data1)
            pedals_[channel][place] = data2 >= kPedalDown;
}

void PAlsaMidiSource::deliver(uint8_t status, uint8_t data1, uint8_t data2, double time)
{
    auto* midi = new PMidiEvent(status, data1, data2, time);
    midi->setSender(this);
    port_->deliver(midi);
    midi->release();
}

void PAlsaMidiSource::receiveControllers(const snd_seq_event_t& event, double time)
{
    const uint8_t status = static_cast<uint8_t>(0xB0 | (event.data.control.channel & 0x0F));
    const unsigned param = event.data.control.param;
    const int value = std::clamp(event.data.control.value, 0, 16383);
    uint8_t pairs[4][2];
    int32_t count = 0;
    const auto add = [&](unsigned number, int data) {
        pairs[count][0] = static_cast<uint8_t>(number);
        pairs[count][1] = static_cast<uint8_t>(data);
        ++count;
    };
    if (event.type == SND_SEQ_EVENT_CONTROL14) {
        // The controllers below 32 have their fine half 32 above; the others hold 7 bits.
        if (param < 32) {
            add(param, value >> 7);
            add(param + 32, value & 0x7F);
        } else if (param < 128) {
            add(param, std::min(value, 127));
        }
    } else if (param < 16384) {
        const bool registered = event.type == SND_SEQ_EVENT_REGPARAM;
        add(registered ? 101 : 99, int(param >> 7));
        add(registered ? 100 : 98, int(param & 0x7F));
        add(6, value >> 7);
        add(38, value & 0x7F);
    }
    for (int32_t i = 0; i < count; ++i) {
        PMidiInputActivity::note(status, pairs[i][0], pairs[i][1]);
        noteHeld(status, pairs[i][0], pairs[i][1]);
        deliver(status, pairs[i][0], pairs[i][1], time);
    }
}

void PAlsaMidiSource::releaseHeldKeys(double time)
{
    for (size_t key = 0; key < std::size(held_); ++key) {
        if (!held_[key])
            continue;
        held_[key] = false;
        deliver(uint8_t(0x80 | (key >> 7)), uint8_t(key & 0x7F), 0, time);
    }
    // After the note-offs, which the pedals held: their going up ends those notes too.
    for (size_t channel = 0; channel < std::size(pedals_); ++channel)
        for (size_t place = 0; place < std::size(kHoldPedals); ++place) {
            if (!pedals_[channel][place])
                continue;
            pedals_[channel][place] = false;
            deliver(uint8_t(0xB0 | channel), kHoldPedals[place], 0, time);
        }
}

void PAlsaMidiSource::takeHeldKeys(PAlsaMidiSource& before)
{
    std::copy(std::begin(before.held_), std::end(before.held_), std::begin(held_));
    std::fill(std::begin(before.held_), std::end(before.held_), false);
    for (size_t channel = 0; channel < std::size(pedals_); ++channel) {
        std::copy(std::begin(before.pedals_[channel]), std::end(before.pedals_[channel]), std::begin(pedals_[channel]));
        std::fill(std::begin(before.pedals_[channel]), std::end(before.pedals_[channel]), false);
    }
}

void PAlsaMidiSource::inputLost(double time)
{
    if (sysexOpen_) {
        sysexOpen_ = false;
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    releaseHeldKeys(time);
}

void PAlsaMidiSource::receiveSysex(const uint8_t* bytes, int32_t count, double time)
{
    if (!bytes || count <= 0)
        return;
    // A message comes in chunks: the first begins with F0, the last ends with F7.
    if (bytes[0] == 0xF0) {
        if (sysexOpen_)
            dropped_.fetch_add(1, std::memory_order_relaxed);
        sysex_.clear();
        sysexOpen_ = true;
    }
    if (!sysexOpen_)
        return;
    // Compared with the room left: a sender's length near the largest count would wrap the sum.
    if (count > kSysexCapacity - static_cast<int32_t>(sysex_.size())) {
        sysexOpen_ = false;
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Between its F0 and its closing F7 a message holds data bytes only: with a status inside,
    // or an F7 before the chunk's end, it could be neither recorded nor sent on whole.
    for (int32_t i = bytes[0] == 0xF0 ? 1 : 0; i < count; ++i) {
        if (bytes[i] >= 0x80 && !(bytes[i] == 0xF7 && i == count - 1)) {
            sysexOpen_ = false;
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    sysex_.insert(sysex_.end(), bytes, bytes + count);
    if (sysex_.back() != 0xF7)
        return;
    sysexOpen_ = false;
    // The one event is used again only when no receiver kept the last message.
    if (sysexEvent_->getRefCount() != 1) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    sysexEvent_->setBytes(sysex_.data(), static_cast<int32_t>(sysex_.size()));
    sysexEvent_->setTime(time);
    sysexEvent_->setSender(this);
    port_->deliver(sysexEvent_.get());
}

// A fixed table of entries that one thread reads in passes while the GUI thread adds and removes
// them: a removal returns only when no pass that could still see the entry runs, so the GUI
// thread may destroy it then. The reader neither allocates nor waits.
template <class T>
class PAlsaMidiPorts::Slots
{
public:
    // GUI thread; false when the table is full.
    bool add(T* entry)
    {
        for (std::atomic<T*>& slot : slots_)
            if (!slot.load()) {
                slot.store(entry);
                return true;
            }
        return false;
    }
    // GUI thread.
    void remove(T* entry)
    {
        for (std::atomic<T*>& slot : slots_)
            if (slot.load() == entry)
                slot.store(nullptr);
        const uint32_t pass = passes_.load();
        if (pass & 1)
            while (passes_.load() == pass)
                std::this_thread::yield();
    }
    // The reader, around every walk.
    void beginPass() { passes_.fetch_add(1); }
    void endPass() { passes_.fetch_add(1); }
    T* get(int32_t index) const { return slots_[static_cast<size_t>(index)].load(); }

private:
    std::atomic<T*> slots_[kMaxPorts]{};
    std::atomic<uint32_t> passes_{0};
};

// A sequencer destination: its sink, its hand-off and the registered port over them.
struct PAlsaMidiPorts::Destination final : IAlsaEventSink
{
    Destination(IAlsaSequencer& sequencer, const snd_seq_addr_t& address, PAlsaMidiDestination::Clock clock,
                PAlsaMidiDestination::FromPlayback fromPlayback)
        : sequencer(sequencer), address(address), receiver(*this, clock, fromPlayback)
    {
    }

    bool output(snd_seq_event_t& event) override { return sequencer.output(address, event); }
    void flush() override { sequencer.flushOutput(); }

    IAlsaSequencer& sequencer;
    snd_seq_addr_t address;
    PAlsaMidiDestination receiver;
    PMidiInput* port = nullptr;
    PMidiDevice* device = nullptr;
};

// A sequencer source with its registered port.
struct PAlsaMidiPorts::Source
{
    Source(const snd_seq_addr_t& address, PMidiOutput* port) : address(address), source(port) {}

    snd_seq_addr_t address;
    PAlsaMidiSource source;
    PMidiDevice* device = nullptr;
    // Whether the sequencer granted the subscription: another program may hold the device and
    // refuse it, and then the port stays, without input, until a connection tries again.
    bool subscribed = false;
};

namespace {

// The port of a source: a connection made to it calls the hook, which subscribes a source whose
// subscription was refused. GUI thread.
class AlsaSourcePort : public PMidiOutput
{
public:
    using PMidiOutput::PMidiOutput;

    void setConnectionHook(std::function<void()> hook) { hook_ = std::move(hook); }
    bool addConnection(PPort* other) override
    {
        const bool added = PMidiOutput::addConnection(other);
        if (added && hook_)
            hook_();
        return added;
    }

private:
    std::function<void()> hook_;
};

} // namespace

// Takes the posted notice of new announcements on the GUI thread.
class PAlsaMidiPorts::Announcer final : public CmObject
{
public:
    explicit Announcer(PAlsaMidiPorts& owner) : owner_(owner) {}
    int64_t notify(FMessage* message) override
    {
        if (!message || !message->isId("MidiPortsAnnounced"))
            return CmObject::notify(message);
        owner_.takeAnnouncements();
        return 1;
    }

private:
    PAlsaMidiPorts& owner_;
};

namespace {

// The library's own error print, silenced while opening: a failed open is reported once by us.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// How often an input thread without its wake-up descriptor looks for a stop.
constexpr int kStopLookMs = 50;
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

// An announcement in the bits of a ring item: kind, client and port, never null.
void* packAnnouncement(int type, int client, int port)
{
    return reinterpret_cast<void*>((uintptr_t(type & 0xFF) << 24) | (uintptr_t(client & 0xFF) << 16) |
                                   (uintptr_t(port & 0xFF) << 8) | 1);
}

// The machine's sequencer, opened for both directions: the own ports "Vorn Out" (sending) and
// "Vorn In" (receiving every subscribed source and the system's announcements).
class PAlsaSequencer final : public IAlsaSequencer
{
public:
    PAlsaSequencer(snd_seq_t* sequencer, int outPort, int inPort)
        : sequencer_(sequencer), outPort_(outPort), inPort_(inPort), own_(snd_seq_client_id(sequencer))
    {
    }
    ~PAlsaSequencer() override { snd_seq_close(sequencer_); }

    void listPorts(std::vector<PortInfo>& ports) override
    {
        snd_seq_client_info_t* client = nullptr;
        snd_seq_port_info_t* port = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(sequencer_, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == own_ || id == SND_SEQ_CLIENT_SYSTEM)
                continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(sequencer_, port) >= 0)
                ports.push_back({*snd_seq_port_info_get_addr(port), snd_seq_client_info_get_name(client),
                                 snd_seq_port_info_get_name(port), snd_seq_port_info_get_capability(port)});
        }
    }

    bool describePort(const snd_seq_addr_t& address, PortInfo& info) override
    {
        if (address.client == own_ || address.client == SND_SEQ_CLIENT_SYSTEM)
            return false;
        snd_seq_client_info_t* client = nullptr;
        snd_seq_port_info_t* port = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        if (snd_seq_get_any_client_info(sequencer_, address.client, client) < 0 ||
            snd_seq_get_any_port_info(sequencer_, address.client, address.port, port) < 0)
            return false;
        info = {address, snd_seq_client_info_get_name(client), snd_seq_port_info_get_name(port),
                snd_seq_port_info_get_capability(port)};
        return true;
    }

    bool subscribe(const snd_seq_addr_t& source) override
    {
        return snd_seq_connect_from(sequencer_, inPort_, source.client, source.port) >= 0;
    }
    void unsubscribe(const snd_seq_addr_t& source) override
    {
        snd_seq_disconnect_from(sequencer_, inPort_, source.client, source.port);
    }

    bool output(const snd_seq_addr_t& destination, snd_seq_event_t& event) override
    {
        snd_seq_ev_set_source(&event, outPort_);
        snd_seq_ev_set_dest(&event, destination.client, destination.port);
        snd_seq_ev_set_direct(&event);
        return output_.output(event);
    }
    void flushOutput() override { output_.flush(); }

    int32_t fillDescriptors(pollfd* descriptors, int32_t capacity) override
    {
        return snd_seq_poll_descriptors(sequencer_, descriptors, static_cast<unsigned>(capacity), POLLIN);
    }
    const snd_seq_event_t* nextEvent(bool& overran) override
    {
        snd_seq_event_t* event = nullptr;
        const int result = snd_seq_event_input(sequencer_, &event);
        // The kernel emptied the overflowed input: what comes next arrived after it.
        if (result == -ENOSPC)
            overran = true;
        return result >= 0 ? event : nullptr;
    }

private:
    struct Buffer final : IAlsaOutputBuffer
    {
        explicit Buffer(snd_seq_t* sequencer) : sequencer(sequencer) {}
        int put(snd_seq_event_t& event) override { return snd_seq_event_output(sequencer, &event); }
        int drain() override { return snd_seq_drain_output(sequencer); }
        int dropHead() override { return snd_seq_extract_output(sequencer, nullptr); }
        snd_seq_t* sequencer;
    };

    snd_seq_t* sequencer_;
    int outPort_;
    int inPort_;
    int own_;
    Buffer buffer_{sequencer_};
    PAlsaOutput output_{buffer_};
};

// The port of the list (destinations or sources) at the address; null for none.
template <class List> auto* portAt(const List& list, const snd_seq_addr_t& address)
{
    const auto it = std::find_if(list.begin(), list.end(), [&address](const auto& held) {
        return held->address.client == address.client && held->address.port == address.port;
    });
    return it == list.end() ? nullptr : it->get();
}

} // namespace

std::unique_ptr<PAlsaMidiPorts> PAlsaMidiPorts::open(const char* sequencerName, PAlsaMidiDestination::Clock clock,
                                                     PAlsaMidiDestination::FromPlayback fromPlayback)
{
    snd_seq_t* sequencer = nullptr;
    snd_lib_error_set_handler(&quietAlsaError);
    int result = snd_seq_open(&sequencer, sequencerName, SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    int outPort = -1;
    int inPort = -1;
    if (result >= 0) {
        snd_seq_set_client_name(sequencer, "Vorn");
        result = outPort = snd_seq_create_simple_port(sequencer, "Vorn Out", kReadable,
                                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (result >= 0)
            result = inPort = snd_seq_create_simple_port(sequencer, "Vorn In", kWritable,
                                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (result >= 0)
            result = snd_seq_connect_from(sequencer, inPort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        if (result < 0)
            snd_seq_close(sequencer);
    }
    if (result < 0) {
        std::fprintf(stderr, "Vorn: the MIDI sequencer cannot be opened (%s); no MIDI ports.\n", snd_strerror(result));
        return nullptr;
    }
    return std::make_unique<PAlsaMidiPorts>(std::make_unique<PAlsaSequencer>(sequencer, outPort, inPort), clock,
                                            fromPlayback);
}

double PAlsaMidiPorts::eventSeconds()
{
    const TGTransport* transport = TGTransport::instance();
    return transport ? transport->getEventTimeNow() : 0.0;
}

double PAlsaMidiPorts::eventTimeOfPlayback(double time)
{
    const TGTransport* transport = TGTransport::instance();
    return transport ? transport->playbackToEventTime(time) : time;
}

std::unique_ptr<PAlsaMidiPorts> PAlsaMidiPorts::openForProgram()
{
    // The registry, made first, outlives the ports.
    PPortRegistry::instance();
    std::unique_ptr<PAlsaMidiPorts> ports = open("default", &eventSeconds, &eventTimeOfPlayback);
    if (ports) {
        ports->captureBuffer_ = std::make_unique<PCaptureBuffer>();
        ports->captureBuffer_->follow(TGTransport::instance());
        PCaptureBuffer::setInstance(ports->captureBuffer_.get());
        ports->setCaptureInput(ports->captureBuffer_->getInput());
    }
    return ports;
}

PAlsaMidiPorts::PAlsaMidiPorts(std::unique_ptr<IAlsaSequencer> sequencer, PAlsaMidiDestination::Clock clock,
                               PAlsaMidiDestination::FromPlayback fromPlayback)
    : sequencer_(std::move(sequencer)), clock_(clock), fromPlayback_(fromPlayback),
      sending_(std::make_unique<Slots<Destination>>()),
      receiving_(std::make_unique<Slots<Source>>()), announcer_(IPtr<Announcer>::adopt(new Announcer(*this))),
      wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (wake_ < 0)
        std::fprintf(stderr, "Vorn: no descriptor for the MIDI input's wake-up (%s); the input looks for a stop "
                             "every %d ms.\n",
                     std::strerror(errno), kStopLookMs);
    std::vector<IAlsaSequencer::PortInfo> ports;
    sequencer_->listPorts(ports);
    for (const IAlsaSequencer::PortInfo& port : ports)
        addPort(port);
    if (startThread(sender_, [this] { runSender(); }) && startThread(input_, [this] { runInput(); }))
        return;
    // Without both threads no port would send or receive: none stays registered.
    std::fprintf(stderr, "Vorn: the MIDI threads cannot be started; no MIDI ports.\n");
    stopThreads();
    removeAllPorts();
}

PAlsaMidiPorts::~PAlsaMidiPorts()
{
    stopThreads();
    // The keys held on the sources are released first: what they sound thru a track reaches the
    // destinations before they close.
    for (const std::unique_ptr<Source>& source : sources_)
        source->source.releaseHeldKeys(clock_());
    // With the sender thread ended, what was handed over last goes out from here, and no note
    // the destinations played is left sounding.
    for (const std::unique_ptr<Destination>& destination : destinations_)
        destination->receiver.close();
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(announcer_.get());
    if (captureBuffer_ && PCaptureBuffer::instance() == captureBuffer_.get())
        PCaptureBuffer::setInstance(nullptr);
    removeAllPorts();
    if (wake_ >= 0)
        close(wake_);
}

void PAlsaMidiPorts::stopThreads()
{
    stopping_ = true;
    if (wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
    }
    if (sender_.joinable())
        sender_.join();
    if (input_.joinable())
        input_.join();
}

void PAlsaMidiPorts::removeAllPorts()
{
    while (!sources_.empty())
        removePorts(sources_.back()->address.client, sources_.back()->address.port);
    while (!destinations_.empty())
        removePorts(destinations_.back()->address.client, destinations_.back()->address.port);
}

PMidiDevice* PAlsaMidiPorts::deviceFor(const IAlsaSequencer::PortInfo& info)
{
    for (const ClientDevice& held : devices_)
        if (held.client == info.address.client && held.name == info.client)
            return held.device.get();
    const auto taken = [this](const std::string& name) {
        return std::any_of(devices_.begin(), devices_.end(), [&name](const ClientDevice& held) {
            return name == held.device->getDeviceNodeName();
        });
    };
    std::string name = info.client;
    for (int number = 2; taken(name); ++number)
        name = info.client + " " + std::to_string(number);
    devices_.push_back({info.address.client, info.client, IPtr<PMidiDevice>::adopt(new PMidiDevice(name.c_str()))});
    return devices_.back().device.get();
}

const std::string& PAlsaMidiPorts::clientNameOf(const PMidiDevice& device) const
{
    static const std::string none;
    for (const ClientDevice& held : devices_)
        if (held.device.get() == &device)
            return held.name;
    return none;
}

void PAlsaMidiPorts::dropDeviceIfEmpty(PMidiDevice* device)
{
    if (device->countInputs() > 0 || device->countOutputs() > 0)
        return;
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [device](const ClientDevice& held) { return held.device.get() == device; }),
                   devices_.end());
}

void PAlsaMidiPorts::addPort(const IAlsaSequencer::PortInfo& info, Destination* replaced, Source* replacedSource)
{
    if (info.capabilities & SND_SEQ_PORT_CAP_NO_EXPORT)
        return;
    if ((info.capabilities & kWritable) == kWritable && !portAt(destinations_, info.address) &&
        countDestinations() < kMaxPorts) {
        auto destination = std::make_unique<Destination>(*sequencer_, info.address, clock_, fromPlayback_);
        if (replaced) {
            destination->receiver.takeOver(replaced->receiver);
        } else if (const auto gone = std::find_if(gone_.begin(), gone_.end(),
                                                  [&info](const GoneDestination& held) {
                                                      return held.client == info.client && held.port == info.port;
                                                  });
                   gone != gone_.end()) {
            destination->receiver.takeOver(gone->destination->receiver);
            destination->receiver.closeLater();
            gone_.erase(gone);
        }
        destination->device = deviceFor(info);
        // The device takes over the port.
        destination->port = new PMidiInput(destination->device, info.port.c_str(), &destination->receiver);
        destination->port->setSubType("system");
        destination->device->addInput(destination->port, true);
        sending_->add(destination.get());
        destinations_.push_back(std::move(destination));
    }
    if ((info.capabilities & kReadable) == kReadable && !portAt(sources_, info.address) &&
        countSources() < kMaxPorts) {
        PMidiDevice* device = deviceFor(info);
        // The device takes over the port; the source holds a reference of its own.
        auto* port = new AlsaSourcePort(device, info.port.c_str());
        auto source = std::make_unique<Source>(info.address, port);
        // A source replacing one is subscribed already (removePorts).
        source->subscribed = replacedSource || sequencer_->subscribe(info.address);
        if (replacedSource)
            source->source.takeHeldKeys(replacedSource->source);
        source->device = device;
        device->addOutput(port, true);
        if (captureInput_)
            port->connect(captureInput_);
        Source* made = source.get();
        port->setConnectionHook([this, made] {
            if (!made->subscribed)
                made->subscribed = sequencer_->subscribe(made->address);
        });
        receiving_->add(source.get());
        sources_.push_back(std::move(source));
    }
}

void PAlsaMidiPorts::removePorts(int client, int port, std::unique_ptr<Destination>* removed,
                                 std::unique_ptr<Source>* removedSource)
{
    const auto matches = [client, port](const auto& held) {
        return held->address.client == client && (port < 0 || held->address.port == port);
    };
    for (auto it = destinations_.begin(); it != destinations_.end();) {
        if (!matches(*it)) {
            ++it;
            continue;
        }
        Destination& destination = **it;
        sending_->remove(&destination);
        PPortRegistry::instance().withdrawPort(destination.port);
        destination.port->setReceiver(nullptr);
        PMidiDevice* device = destination.device;
        const std::string portName = destination.port->getName();
        device->removeInput(destination.port);
        if (removed) {
            *removed = std::move(*it);
        } else if (destination.receiver.countHeld() > 0 || destination.receiver.soundsNotes()) {
            if (gone_.size() >= size_t(kMaxPorts))
                gone_.erase(gone_.begin());
            gone_.push_back({clientNameOf(*device), portName, std::move(*it)});
        }
        it = destinations_.erase(it);
        dropDeviceIfEmpty(device);
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (!matches(*it)) {
            ++it;
            continue;
        }
        Source& source = **it;
        receiving_->remove(&source);
        static_cast<AlsaSourcePort*>(source.source.getPort())->setConnectionHook(nullptr);
        if (source.subscribed)
            sequencer_->unsubscribe(source.address);
        // A source registered anew for the port takes the keys over only once the port is
        // subscribed again; else, before its connections go, those it left sounding or recording
        // get the releases.
        const bool handedOver = removedSource && sequencer_->subscribe(source.address);
        if (!handedOver)
            source.source.releaseHeldKeys(clock_());
        PMidiOutput* output = source.source.getPort();
        PPortRegistry::instance().withdrawPort(output);
        PMidiDevice* device = source.device;
        device->removeOutput(output);
        if (handedOver)
            *removedSource = std::move(*it);
        it = sources_.erase(it);
        dropDeviceIfEmpty(device);
    }
}

void PAlsaMidiPorts::setCaptureInput(PMidiInput* input)
{
    for (const std::unique_ptr<Source>& source : sources_) {
        PMidiOutput* port = source->source.getPort();
        if (captureInput_)
            port->disconnect(captureInput_);
        if (input)
            port->connect(input);
    }
    captureInput_ = input;
}

void PAlsaMidiPorts::dispatch(const snd_seq_event_t& event)
{
    if (event.source.client == SND_SEQ_CLIENT_SYSTEM) {
        switch (event.type) {
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
            if (!announced_.push(packAnnouncement(event.type, event.data.addr.client, event.data.addr.port)))
                rescanOwed_.store(true);
            break;
        case SND_SEQ_EVENT_CLIENT_EXIT:
            if (!announced_.push(packAnnouncement(event.type, event.data.addr.client, 0)))
                rescanOwed_.store(true);
            break;
        default: return;
        }
        // Posting allocates: it happens only when the machine's ports change, never for MIDI.
        if (FMessenger* messenger = FMessenger::instance())
            messenger->postMessage(announcer_.get(), new FMessage("MidiPortsAnnounced"), true);
        return;
    }
    for (int32_t i = 0; i < kMaxPorts; ++i)
        if (Source* source = receiving_->get(i);
            source && source->address.client == event.source.client && source->address.port == event.source.port) {
            source->source.receive(event, clock_());
            return;
        }
}

void PAlsaMidiPorts::inputLost()
{
    // Announcements may have been among what was lost: the next take lists the ports anew. The
    // input thread posts nothing here (posting allocates); the next announcement brings it.
    rescanOwed_.store(true);
    const double now = clock_();
    for (int32_t i = 0; i < kMaxPorts; ++i)
        if (Source* source = receiving_->get(i))
            source->source.inputLost(now);
}

void PAlsaMidiPorts::takeAnnouncements()
{
    void* item = nullptr;
    while (announced_.popOne(item)) {
        announcements_.fetch_add(1, std::memory_order_relaxed);
        const auto bits = reinterpret_cast<uintptr_t>(item);
        applyPortAnnouncement(static_cast<int>((bits >> 24) & 0xFF), static_cast<int>((bits >> 16) & 0xFF),
                              static_cast<int>((bits >> 8) & 0xFF));
    }
    // Taken before the listing: a loss noted while the ports are listed is listed again next time.
    if (rescanOwed_.exchange(false))
        rescanPorts();
}

void PAlsaMidiPorts::applyPortAnnouncement(int type, int client, int port)
{
    if (type == SND_SEQ_EVENT_CLIENT_EXIT) {
        removePorts(client, -1);
        return;
    }
    // A changed port may have gained or lost a direction: it registers anew, its new
    // destination taking over what the one before had not sent, so that the notes played
    // there still end. What a port that is gone had not ended waits for a port of its names
    // to come back, and ends there. A source that stays readable keeps its held keys, whose
    // releases still come; one that goes, or is no longer read, releases them.
    IAlsaSequencer::PortInfo info;
    const bool described =
        type != SND_SEQ_EVENT_PORT_EXIT && sequencer_->describePort({uint8_t(client), uint8_t(port)}, info);
    const bool staysReadable = described && !(info.capabilities & SND_SEQ_PORT_CAP_NO_EXPORT) &&
                               (info.capabilities & kReadable) == kReadable;
    std::unique_ptr<Destination> replaced;
    std::unique_ptr<Source> replacedSource;
    // A port registered anew stays on its client's device while the client keeps its name, so
    // that a device numbered apart keeps its number after the device whose name it shared went.
    ClientDevice kept{};
    if (type != SND_SEQ_EVENT_PORT_START && described)
        for (const ClientDevice& held : devices_)
            if (held.client == client && held.name == info.client)
                kept = held;
    // A port that went keeps what it had not ended for its return (removePorts).
    if (type != SND_SEQ_EVENT_PORT_START)
        removePorts(client, port, described ? &replaced : nullptr, staysReadable ? &replacedSource : nullptr);
    if (kept.device && std::none_of(devices_.begin(), devices_.end(),
                                    [&kept](const ClientDevice& held) { return held.device == kept.device; }))
        devices_.push_back(kept);
    if (described)
        addPort(info, replaced.get(), replacedSource.get());
    if (kept.device)
        dropDeviceIfEmpty(kept.device.get());
}

void PAlsaMidiPorts::rescanPorts()
{
    std::vector<IAlsaSequencer::PortInfo> ports;
    sequencer_->listPorts(ports);
    const auto listed = [&ports](const snd_seq_addr_t& address) {
        return std::any_of(ports.begin(), ports.end(), [&address](const IAlsaSequencer::PortInfo& info) {
            return info.address.client == address.client && info.address.port == address.port;
        });
    };
    std::vector<snd_seq_addr_t> gone;
    for (const std::unique_ptr<Destination>& destination : destinations_)
        if (!listed(destination->address))
            gone.push_back(destination->address);
    for (const std::unique_ptr<Source>& source : sources_)
        if (!listed(source->address))
            gone.push_back(source->address);
    for (const snd_seq_addr_t& address : gone)
        applyPortAnnouncement(SND_SEQ_EVENT_PORT_EXIT, address.client, address.port);
    for (const IAlsaSequencer::PortInfo& info : ports) {
        const bool exported = !(info.capabilities & SND_SEQ_PORT_CAP_NO_EXPORT);
        // A port or its client renamed meanwhile registers under the names listed, as the
        // announced change would have it.
        const auto namedOtherwise = [this, &info](const PPort& port, const PMidiDevice& device) {
            return info.port != port.getSystemName() || info.client != clientNameOf(device);
        };
        const Destination* destination = portAt(destinations_, info.address);
        const Source* source = portAt(sources_, info.address);
        const bool destinationChanged =
            destination && (!(exported && (info.capabilities & kWritable) == kWritable) ||
                            namedOtherwise(*destination->port, *destination->device));
        const bool sourceChanged = source && (!(exported && (info.capabilities & kReadable) == kReadable) ||
                                              namedOtherwise(*source->source.getPort(), *source->device));
        if (destinationChanged || sourceChanged)
            applyPortAnnouncement(SND_SEQ_EVENT_PORT_CHANGE, info.address.client, info.address.port);
        else
            addPort(info);
    }
}

void PAlsaMidiPorts::runSender()
{
    while (!stopping_) {
        sending_->beginPass();
        for (int32_t i = 0; i < kMaxPorts; ++i)
            if (Destination* destination = sending_->get(i))
                destination->receiver.drain();
        sending_->endPass();
        // A destination's flush leaves in the output buffer what the sequencer could not take
        // then (its pool full): it goes out as soon as the sequencer takes it, not only with the
        // next event due. An empty buffer costs no system call.
        sequencer_->flushOutput();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PAlsaMidiPorts::runInput()
{
    constexpr int32_t kMaxDescriptors = 8;
    pollfd descriptors[kMaxDescriptors + 1];
    descriptors[0] = {wake_, POLLIN, 0};
    const int32_t count = 1 + std::max(0, sequencer_->fillDescriptors(descriptors + 1, kMaxDescriptors));
    // Without the wake-up descriptor (none could be made, the open-file limit reached) nothing
    // would end a wait for input at the stop: the wait then ends every little while to look.
    const int timeout = wake_ >= 0 ? -1 : kStopLookMs;
    while (!stopping_) {
        if (poll(descriptors, static_cast<nfds_t>(count), timeout) < 0 && errno != EINTR)
            break;
        if (stopping_)
            break;
        receiving_->beginPass();
        // The stop is looked at between events too: input that keeps arriving (a flood, a clock)
        // would otherwise keep the thread here and the close waiting for it.
        while (!stopping_) {
            bool overran = false;
            const snd_seq_event_t* event = sequencer_->nextEvent(overran);
            if (overran)
                inputLost();
            if (!event)
                break;
            dispatch(*event);
        }
        receiving_->endPass();
    }
}

} // namespace vorn
