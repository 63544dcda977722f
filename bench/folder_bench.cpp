// Benchmark of the folder data track, in a folder whose track holds many parts, one block each:
// gathering the events one block stands for, against a linear scan of a std::vector holding the
// same parts' spans with the same test; and whether a part is selected through its block, against
// a search of the blocks' candidates copied into std::vectors.
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mfolderdatatrack.h"
#include "engine/mfoldereditmethods.h"
#include "engine/mfoldertrack.h"
#include "engine/mroot.h"
#include "midi/mmidievents.h"
#include "ratio.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace vorn {
namespace {

constexpr double kTolerance = 0.0001;

// A root with one folder whose track holds parts of one second every two seconds, the folder's
// data track over them, and the parts' spans.
struct Folder
{
    explicit Folder(int32_t parts)
    {
        MFolderDataTrack::setFolderDataMode(MFolderDataTrack::kAlwaysShowData);
        root = IPtr<MRoot>::adopt(new MRoot);
        root->setLength(2.0 * parts + 10.0);
        folder = new MFolderTrack(root.get(), ConstString("F"));
        root->getListNode()->addEvent(folder);
        auto* track = new MMidiTrackEvent(ConstString("A"));
        folder->getListNode()->addEvent(track);
        for (int32_t i = 0; i < parts; ++i) {
            auto* part = new MMidiPartEvent(2.0 * i, 1.0);
            track->getListNode()->addEvent(part);
            partEvents.push_back(part);
            spans.emplace_back(2.0 * i, 2.0 * i + 1.0);
        }
        MContext rootContext(root.get());
        MContext folderContext(rootContext, folder);
        data = IPtr<MFolderDataTrack>::adopt(new MFolderDataTrack(folderContext));
    }

    IPtr<MRoot> root;
    MFolderTrack* folder = nullptr;
    std::vector<MEvent*> partEvents;
    IPtr<MFolderDataTrack> data;
    std::vector<std::pair<double, double>> spans;
};

Folder& folderOf(int32_t parts)
{
    static std::map<int32_t, Folder*> made;
    Folder*& folder = made[parts];
    if (!folder)
        folder = new Folder(parts);
    return *folder;
}

// The events of the block in the middle of the row, against the spans inside the same range.
void BM_BlockEvents(benchmark::State& state)
{
    Folder& f = folderOf(int32_t(state.range(0)));
    MListNode* blocks = f.data->getListNode();
    if (blocks->countEvents() != int32_t(f.spans.size())) {
        state.SkipWithError("the folder's row does not hold one block per part");
        return;
    }
    const MEvent* block = blocks->eventAt(blocks->countEvents() / 2);
    const double a = block->getStart();
    const double b = a + block->getLength();
    int64_t found = 0;
    int64_t expected = 0;
    bench::compareSideBySide(
        state, 4,
        [&] {
            std::vector<MFolderRange::Candidate> list;
            f.data->collectEvents(*block, list);
            found += int64_t(list.size());
        },
        [&] {
            std::vector<const std::pair<double, double>*> list;
            for (const auto& span : f.spans)
                if (span.first > a - kTolerance && span.first < b && span.second > a && span.second < b + kTolerance)
                    list.push_back(&span);
            benchmark::DoNotOptimize(list.data());
            expected += int64_t(list.size());
        });
    if (found != expected)
        state.SkipWithError("the block and the scan disagree");
}
BENCHMARK(BM_BlockEvents)->Arg(500)->Arg(2000)->Arg(8000);

// Whether the part in the middle is selected through its block (the middle block selected),
// against a search of each block's candidates, held in std::vectors, for the part.
void BM_SelectedThroughBlock(benchmark::State& state)
{
    Folder& f = folderOf(int32_t(state.range(0)));
    MListNode* blocks = f.data->getListNode();
    std::vector<std::pair<std::vector<const MEvent*>, bool>> candidates;
    for (int32_t i = 0; i < blocks->countEvents(); ++i) {
        MEvent* block = blocks->eventAt(i);
        block->setSelected(i == blocks->countEvents() / 2);
        candidates.emplace_back();
        if (MFolderRange* range = getFolderCandidates(f.data.get(), block))
            for (const MFolderRange::Candidate& candidate : range->getCandidates())
                candidates.back().first.push_back(candidate.event.get());
        candidates.back().second = block->isSelected();
    }
    const MEvent* part = f.partEvents[f.partEvents.size() / 2];
    const MFolderEditMethods& methods = MFolderEditMethods::forFolderTracks();
    int64_t found = 0;
    int64_t expected = 0;
    bench::compareSideBySide(
        state, 4, [&] { found += methods.isSelectedInTrack(f.folder, part) ? 1 : 0; },
        [&] {
            for (const auto& [events, selected] : candidates)
                if (std::find(events.begin(), events.end(), part) != events.end()) {
                    expected += selected ? 1 : 0;
                    break;
                }
        });
    if (found != expected || found == 0)
        state.SkipWithError("the blocks and the search disagree");
}
BENCHMARK(BM_SelectedThroughBlock)->Arg(500)->Arg(2000)->Arg(8000);

} // namespace
} // namespace vorn
