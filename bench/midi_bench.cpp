// Benchmarks of the MIDI translation between bytes and sequencer events, beside ALSA's own MIDI
// event coder (snd_midi_event) on the same material: a stream of a played performance (notes
// under running status, controllers, pitch bends, program changes, pressure and clock bytes
// among them) turned into events, and the same events turned back into messages; and a track's
// playback queue taking a refill's events of chords whose controllers were entered after their
// notes, set-up messages ahead of the note-ons of their time, beside a stable sort of the same
// events by time and kind; and the MIDI player's wake-up over a project of many MIDI tracks.
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/pevent.h"
#include "midi/mmidievents.h"
#include "midi/mmidiplayer.h"
#include "midi/palsamidiport.h"
#include "midi/pmidievent.h"

#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kMessages = 4096;

// The performance's bytes: each message's status is left out where the one before had it, and
// a clock byte falls between messages and inside some (a real-time byte may stand anywhere).
std::vector<uint8_t> performance()
{
    std::vector<uint8_t> bytes;
    uint32_t state = 4711;
    const auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    uint8_t running = 0;
    for (int32_t m = 0; m < kMessages; ++m) {
        const uint32_t pick = next(16);
        const uint8_t channel = uint8_t(next(16) < 12 ? 0 : next(16));
        uint8_t status;
        if (pick < 9)
            status = uint8_t((pick % 3 == 0 ? 0x80 : 0x90) | channel);
        else if (pick < 12)
            status = uint8_t(0xB0 | channel);
        else if (pick < 14)
            status = uint8_t(0xE0 | channel);
        else if (pick < 15)
            status = uint8_t(0xD0 | channel);
        else
            status = uint8_t(0xC0 | channel);
        if (status != running)
            bytes.push_back(status);
        running = status;
        const bool oneByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
        bytes.push_back(uint8_t(next(128)));
        if (next(32) == 0)
            bytes.push_back(0xF8);
        if (!oneByte)
            bytes.push_back(uint8_t(next(128)));
        if (next(8) == 0)
            bytes.push_back(0xF8);
    }
    return bytes;
}

// ALSA's coder over the bytes, one event per complete message; the count made.
int32_t encodeWithAlsa(snd_midi_event_t* coder, const std::vector<uint8_t>& bytes, snd_seq_event_t* events,
                       int32_t capacity)
{
    int32_t made = 0;
    long at = 0;
    const auto count = long(bytes.size());
    while (at < count && made < capacity) {
        snd_seq_event_t& event = events[made];
        snd_seq_ev_clear(&event);
        const long used = snd_midi_event_encode(coder, bytes.data() + at, count - at, &event);
        if (used <= 0)
            break;
        at += used;
        if (event.type != SND_SEQ_EVENT_NONE)
            ++made;
    }
    return made;
}

// The same events from both: their kinds, channels and values.
bool sameEvents(const snd_seq_event_t* a, const snd_seq_event_t* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (a[i].type != b[i].type)
            return false;
        const bool note = a[i].type == SND_SEQ_EVENT_NOTEON || a[i].type == SND_SEQ_EVENT_NOTEOFF;
        const bool same = note ? a[i].data.note.channel == b[i].data.note.channel && a[i].data.note.note == b[i].data.note.note &&
                                     a[i].data.note.velocity == b[i].data.note.velocity
                               : a[i].data.control.channel == b[i].data.control.channel &&
                                     a[i].data.control.param == b[i].data.control.param &&
                                     a[i].data.control.value == b[i].data.control.value;
        if (!same)
            return false;
    }
    return true;
}

struct Coder
{
    Coder()
    {
        snd_midi_event_new(64, &coder);
        // Whole messages out, as the translator writes them.
        if (coder)
            snd_midi_event_no_status(coder, 1);
    }
    ~Coder()
    {
        if (coder)
            snd_midi_event_free(coder);
    }
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    snd_midi_event_t* coder = nullptr;
};

void BM_BytesToEventsVsAlsa(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = performance();
    const int32_t capacity = 2 * kMessages;
    std::vector<snd_seq_event_t> own(static_cast<size_t>(capacity)), reference(static_cast<size_t>(capacity));
    Coder alsa;
    if (!alsa.coder) {
        state.SkipWithError("no ALSA coder");
        return;
    }
    PAlsaMidiTranslator translator;
    const int32_t ownCount = translator.translate(bytes.data(), int32_t(bytes.size()), own.data(), capacity);
    snd_midi_event_reset_encode(alsa.coder);
    const int32_t referenceCount = encodeWithAlsa(alsa.coder, bytes, reference.data(), capacity);
    if (ownCount != referenceCount || !sameEvents(own.data(), reference.data(), ownCount)) {
        state.SkipWithError("the translator and ALSA's coder made other events");
        return;
    }
    bench::compareSideBySide(
        state, 1,
        [&] {
            PAlsaMidiTranslator fresh;
            benchmark::DoNotOptimize(fresh.translate(bytes.data(), int32_t(bytes.size()), own.data(), capacity));
            benchmark::ClobberMemory();
        },
        [&] {
            snd_midi_event_reset_encode(alsa.coder);
            benchmark::DoNotOptimize(encodeWithAlsa(alsa.coder, bytes, reference.data(), capacity));
            benchmark::ClobberMemory();
        });
    state.counters["events"] = ownCount;
}
BENCHMARK(BM_BytesToEventsVsAlsa)->Unit(benchmark::kMicrosecond);

void BM_EventsToBytesVsAlsa(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = performance();
    const int32_t capacity = 2 * kMessages;
    std::vector<snd_seq_event_t> events(static_cast<size_t>(capacity));
    PAlsaMidiTranslator translator;
    const int32_t count = translator.translate(bytes.data(), int32_t(bytes.size()), events.data(), capacity);
    Coder alsa;
    if (!alsa.coder) {
        state.SkipWithError("no ALSA coder");
        return;
    }
    std::vector<uint8_t> own(size_t(count) * 3), reference(size_t(count) * 3);
    const auto writeOwn = [&] {
        size_t at = 0;
        for (int32_t i = 0; i < count; ++i) {
            uint8_t message[3];
            const int32_t n = PAlsaMidiTranslator::messageOf(events[size_t(i)], message);
            std::memcpy(own.data() + at, message, size_t(n));
            at += size_t(n);
        }
        return at;
    };
    const auto writeReference = [&] {
        size_t at = 0;
        for (int32_t i = 0; i < count; ++i) {
            const long n = snd_midi_event_decode(alsa.coder, reference.data() + at, long(reference.size() - at),
                                                 &events[size_t(i)]);
            at += n > 0 ? size_t(n) : 0;
        }
        return at;
    };
    const size_t ownBytes = writeOwn();
    if (ownBytes == 0 || ownBytes != writeReference() || std::memcmp(own.data(), reference.data(), ownBytes) != 0) {
        state.SkipWithError("the translator and ALSA's coder wrote other bytes");
        return;
    }
    bench::compareSideBySide(
        state, 1,
        [&] {
            benchmark::DoNotOptimize(writeOwn());
            benchmark::ClobberMemory();
        },
        [&] {
            benchmark::DoNotOptimize(writeReference());
            benchmark::ClobberMemory();
        });
    state.counters["events"] = count;
}
BENCHMARK(BM_EventsToBytesVsAlsa)->Unit(benchmark::kMicrosecond);

bool isStruckNote(const PEvent& queued)
{
    const auto& event = static_cast<const PMidiEvent&>(queued);
    return (event.getStatus() & 0xF0) == PMidiEvent::kNoteOn && event.getData2() != 0;
}

// A refill's events as a part hands them over, in list order: at each of 256 times a chord of
// eight notes and then the volume it is to sound with.
std::vector<IPtr<PMidiEvent>> chordsWithLateControllers()
{
    std::vector<IPtr<PMidiEvent>> events;
    for (int32_t step = 0; step < 256; ++step) {
        const double time = step * 0.001;
        for (uint8_t pitch = 60; pitch < 68; ++pitch)
            events.push_back(IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, pitch, 100, time)));
        events.push_back(IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 7, uint8_t(step & 0x7F), time)));
    }
    return events;
}

void BM_PlaybackQueueTiesAgainstStableSort(benchmark::State& state)
{
    const std::vector<IPtr<PMidiEvent>> events = chordsWithLateControllers();
    PEventQueue queue;
    std::vector<PMidiEvent*> own;
    std::vector<PMidiEvent*> sorted;
    const auto takeOwn = [&] {
        own.clear();
        for (const IPtr<PMidiEvent>& event : events) {
            if (event->setsUpNotes())
                queue.insertSortedAhead(event.get(), &isStruckNote);
            else
                queue.insertSorted(event.get());
        }
        while (PEvent* first = queue.removeFirst())
            own.push_back(static_cast<PMidiEvent*>(first));
    };
    const auto takeSorted = [&] {
        sorted.clear();
        for (const IPtr<PMidiEvent>& event : events)
            sorted.push_back(event.get());
        std::stable_sort(sorted.begin(), sorted.end(), [](const PMidiEvent* a, const PMidiEvent* b) {
            if (a->getTime() != b->getTime())
                return a->getTime() < b->getTime();
            return !isStruckNote(*a) && isStruckNote(*b);
        });
    };
    takeOwn();
    takeSorted();
    if (own != sorted) {
        state.SkipWithError("the queue and the sort gave other orders");
        return;
    }
    bench::compareSideBySide(
        state, 1,
        [&] {
            takeOwn();
            benchmark::ClobberMemory();
        },
        [&] {
            takeSorted();
            benchmark::ClobberMemory();
        });
    state.counters["events"] = double(events.size());
}
BENCHMARK(BM_PlaybackQueueTiesAgainstStableSort)->Unit(benchmark::kMicrosecond);

// The MIDI player's wake-ups one refill step apart, each collecting one step ahead over a project
// of many MIDI tracks with a part each, one of them early; without a transport engine and project
// time are the same.
void BM_PlayerWakeUpOverManyTracks(benchmark::State& state)
{
    constexpr double kLength = 3600.0;
    auto list = IPtr<MProject>::adopt(new MProject);
    auto root = IPtr<MRoot>::adopt(new MRoot);
    root->setLength(kLength);
    MProject::setInstance(list.get());
    list->addRoot(root.get());
    list->setActiveRoot(root.get());
    const auto tracks = int32_t(state.range(0));
    for (int32_t i = 0; i < tracks; ++i) {
        auto* track = new MMidiTrackEvent(ConstString("MIDI"));
        if (i == tracks / 2)
            track->setDelay(-0.2);
        track->getListNode()->addEvent(new MMidiPartEvent(0.0, kLength));
        root->getListNode()->addEvent(track);
    }
    auto player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    player->locate(0.0);
    double position = 0.0;
    for (auto _ : state) {
        position += player->getRefillStep();
        if (position > kLength - 10.0) {
            position = 0.0;
            player->locate(position);
        }
        player->wakeup(position);
    }
    state.counters["tracks"] = double(tracks);
    list->removeRoot(root.get());
    MProject::setInstance(nullptr);
}
BENCHMARK(BM_PlayerWakeUpOverManyTracks)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn
