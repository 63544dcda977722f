// Benchmark of the walks over many events that go by index: a virtual group of 1,000 to 16,000
// members walked through its cursor, selected through its event, stored and copied; and a tempo
// and a signature track of 500 to 8,000 events restored from their stored sets. Each against a
// walk over a std::vector of as many pointers.
#include "collect/fattributes.h"
#include "engine/maccessor.h"
#include "engine/mvirtualgroup.h"
#include "midi/mmidievents.h"
#include "ratio.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vorn {
namespace {

// The reference: a walk over as many pointers, touching each.
int64_t walkVector(const std::vector<MEvent*>& events)
{
    int64_t touched = 0;
    for (MEvent* event : events)
        touched += event->getFlags() & 1;
    benchmark::DoNotOptimize(touched);
    return touched;
}

struct Members
{
    explicit Members(int64_t count)
    {
        for (int64_t i = 0; i < count; ++i) {
            notes.push_back(IPtr<MEvent>::adopt(new MMidiNote(double(i), 0.5, 60)));
            events.push_back(notes.back().get());
            group->getGroup()->addMember(notes.back().get());
        }
    }
    IPtr<MVirtualGroupEvent> group = IPtr<MVirtualGroupEvent>::adopt(new MVirtualGroupEvent(ConstString("G")));
    std::vector<IPtr<MEvent>> notes;
    std::vector<MEvent*> events;
};

void BM_GroupCursorWalk(benchmark::State& state)
{
    Members members(state.range(0));
    int64_t seen = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            MAccessor* accessor = members.group->getGroup()->newAccessor(MAccessor::kRead);
            seen = 0;
            while (accessor->next())
                ++seen;
            accessor->release();
        },
        [&] { walkVector(members.events); });
    if (seen != state.range(0))
        state.SkipWithError("the cursor did not walk every member");
}
BENCHMARK(BM_GroupCursorWalk)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_GroupSelectStoreCopy(benchmark::State& state)
{
    Members members(state.range(0));
    int32_t stored = 0;
    int32_t copied = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            members.group->setSelected(true);
            members.group->setSelected(false);
            IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
            members.group->getGroup()->store(*attributes);
            stored = attributes->getListCount("Members");
            IPtr<MVirtualGroup> copy = IPtr<MVirtualGroup>::adopt(new MVirtualGroup(*members.group->getGroup()));
            copied = copy->countEvents();
        },
        [&] {
            walkVector(members.events);
            walkVector(members.events);
            walkVector(members.events);
            walkVector(members.events);
        });
    if (stored != state.range(0) || copied != state.range(0))
        state.SkipWithError("the members were not stored and copied");
}
BENCHMARK(BM_GroupSelectStoreCopy)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Restores a track of as many events as the argument from the set a track of them stored: the
// track's first event and the others made one per index from 1 on.
template <class Track, class Events, class Make>
void restoreTrack(benchmark::State& state, Events events, Make make)
{
    IPtr<Track> source = IPtr<Track>::adopt(new Track);
    std::vector<MEvent*> made;
    for (int64_t i = 1; i < state.range(0); ++i) {
        made.push_back(make(i));
        events(*source)->addEvent(made.back());
    }
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    source->store(*attributes);
    // A set detached from the source's events, as a saved project reads back.
    attributes->detachObjects();
    int32_t read = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            IPtr<Track> track = IPtr<Track>::adopt(new Track);
            track->restore(*attributes);
            read = events(*track)->countEvents();
        },
        [&] { walkVector(made); });
    if (read != state.range(0))
        state.SkipWithError("the events were not restored");
}

void BM_TempoTrackRestore(benchmark::State& state)
{
    restoreTrack<MTempoTrackEvent>(
        state, [](const MTempoTrackEvent& track) { return track.getTempoNode(); },
        [](int64_t i) { return new MTempoEvent(double(i) * 480.0, float(100 + i % 40)); });
}
BENCHMARK(BM_TempoTrackRestore)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_SignatureTrackRestore(benchmark::State& state)
{
    restoreTrack<MSignatureTrackEvent>(
        state, [](const MSignatureTrackEvent& track) { return track.getSignatureNode(); },
        [](int64_t i) { return new MTimeSignatureEvent(i * 2, int16_t(3 + i % 2), 4); });
}
BENCHMARK(BM_SignatureTrackRestore)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
