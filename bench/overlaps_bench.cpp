// Benchmark of removing overlaps after placing 500 to 8,000 notes of a MIDI track (as moving or
// pasting them with overlaps deleted does), none of them overlapping another: the removal worked
// out over the placed notes, against sorting their spans with std::sort and merging them in one
// sweep.
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mpostcommands.h"
#include "engine/mreplacecommand.h"
#include "engine/mroot.h"
#include "midi/mmidievents.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vorn {
namespace {

void BM_RemoveOverlapsOfPlacedNotes(benchmark::State& state)
{
    auto root = IPtr<MRoot>::adopt(new MRoot);
    auto* track = new MMidiTrackEvent(ConstString("T"));
    root->getListNode()->addEvent(track);
    std::vector<MEvent*> notes;
    for (int64_t e = 0; e < state.range(0); ++e) {
        auto* note = new MMidiNote(0.25 * double(e), 0.2, 60);
        track->getListNode()->addEvent(note);
        notes.push_back(note);
    }
    const MContext top;
    const MContext inRoot(top, root.get());
    const MContext inTrack(inRoot, track);
    int32_t commands = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            auto post = IPtr<MRemoveOverlapsPostCommand>::adopt(new MRemoveOverlapsPostCommand(inTrack, notes.front()));
            for (size_t i = 1; i < notes.size(); ++i)
                post->addPlacedEvent(notes[i]);
            post->execute();
            commands += post->countCommands();
            MReplaceCommand::endReplacementBatch();
        },
        [&] {
            std::vector<std::pair<double, double>> spans;
            spans.reserve(notes.size());
            for (const MEvent* note : notes)
                spans.emplace_back(inTrack.getAbsoluteStart(note), inTrack.getAbsoluteEnd(note));
            std::sort(spans.begin(), spans.end());
            size_t merged = 0;
            for (size_t i = 1; i < spans.size(); ++i)
                if (spans[i].first > spans[merged].second)
                    spans[++merged] = spans[i];
                else
                    spans[merged].second = std::max(spans[merged].second, spans[i].second);
            benchmark::DoNotOptimize(merged);
        });
    if (commands != 0 || track->getListNode()->countEvents() != int32_t(notes.size()))
        state.SkipWithError("notes that overlap nothing were cut");
}
BENCHMARK(BM_RemoveOverlapsOfPlacedNotes)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
