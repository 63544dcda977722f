// Benchmark of the project model: finding the events of a 10-ms block in a project of 100 tracks
// with 10,000 events each, through the nodes' accessors, against a binary search over one sorted
// vector of the same events' starts; for blocks far apart and for blocks in order, and for blocks
// far apart in the same project written to its binary record and read back, as a locate in a
// project just opened seeks.
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meventarray.h"
#include "engine/mroot.h"
#include "collect/fmemorystream.h"
#include "midi/mmidievents.h"
#include "storage/cmobjectarchive.h"
#include "ratio.h"

#include <algorithm>
#include <random>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kTracks = 100;
constexpr int32_t kEventsPerTrack = 10000;
constexpr double kProjectSeconds = 600.0;
constexpr double kBlock = 0.01;

// The project: each track holds one part from 0 to the project's end with the track's notes;
// the same notes also lie in array nodes, one per track, and their starts in one sorted vector.
struct Project
{
    Project()
    {
        std::mt19937 random(26);
        std::uniform_real_distribution<double> start(0.0, kProjectSeconds);
        root = IPtr<MRoot>::adopt(new MRoot);
        for (int32_t t = 0; t < kTracks; ++t) {
            auto* track = new MMidiTrackEvent(ConstString("T"));
            root->getListNode()->addEvent(track);
            auto* part = new MMidiPartEvent(0.0, kProjectSeconds);
            track->getListNode()->addEvent(part);
            parts.push_back(part);
            arrays.push_back(IPtr<MArrayNode>::adopt(new MArrayNode));
            for (int32_t e = 0; e < kEventsPerTrack; ++e) {
                double s = start(random);
                part->getListNode()->addEvent(new MMidiNote(s, 0.1, 60));
                arrays.back()->addEvent(new MMidiNote(s, 0.1, 60));
                starts.push_back(s);
            }
        }
        std::sort(starts.begin(), starts.end());
        // Shown, as the program shows a project: the nodes filled before build their index.
        root->activate();
    }

    IPtr<MRoot> root;
    std::vector<MEvent*> parts;
    std::vector<IPtr<MArrayNode>> arrays;
    std::vector<double> starts;
};

Project& project()
{
    static Project* p = new Project;
    return *p;
}

// The project read back from its binary record, with its parts in track order.
struct LoadedProject
{
    LoadedProject()
    {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            CmObjectArchive writer(*stream, true);
            writer.writeObject(static_cast<CmObject*>(project().root.get()));
        }
        stream->seek(0, FStreamer::kSeekSet);
        CmObjectArchive reader(*stream, false);
        root = IPtr<MRoot>::adopt(static_cast<MRoot*>(reader.readObject("MRoot")));
        MListNode* tracks = root ? root->getListNode() : nullptr;
        for (int32_t t = 0; tracks && t < tracks->countEvents(); ++t)
            if (MListNode* track = tracks->eventAt(t)->getListNode(); track && track->countEvents() > 0)
                parts.push_back(track->eventAt(0));
    }

    IPtr<MRoot> root;
    std::vector<MEvent*> parts;
};

LoadedProject& loadedProject()
{
    static LoadedProject* p = new LoadedProject;
    return *p;
}

// Counts the events of [from, from + block) in a node through a read accessor.
int32_t countInBlock(const MDataNode* node, double from)
{
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    accessor->seek(from);
    int32_t n = 0;
    while (MEvent* e = accessor->next()) {
        if (e->getStart() >= from + kBlock)
            break;
        n += e->getStart() >= from ? 1 : 0;
    }
    accessor->release();
    return n;
}

int32_t countInVector(const std::vector<double>& starts, double from)
{
    auto it = std::lower_bound(starts.begin(), starts.end(), from);
    int32_t n = 0;
    for (; it != starts.end() && *it < from + kBlock; ++it)
        ++n;
    return n;
}

// The start of the block after the one at from when blocks follow each other by step, back at
// the project's start where the next block would run past its end.
double nextBlock(double from, double step)
{
    return from + step < kProjectSeconds - kBlock ? from + step : from + step - kProjectSeconds + kBlock;
}

// Steps of 1.37 s visit blocks far apart; steps of one block walk them in order, as the player
// does while it plays.
template <class Walk>
void blockSearch(benchmark::State& state, double step, Walk&& walk)
{
    Project& p = project();
    double own = 0.0;
    double reference = 0.0;
    int64_t found = 0;
    int64_t expected = 0;
    bench::compareSideBySide(
        state, 64,
        [&] {
            found += walk(p, own);
            own = nextBlock(own, step);
        },
        [&] {
            expected += countInVector(p.starts, reference);
            reference = nextBlock(reference, step);
        });
    // Both sides visit the same blocks, so they must find the same events.
    if (found != expected)
        state.SkipWithError("the accessors and the sorted vector disagree");
    state.counters["eventsPerBlock"] = double(expected) / double(std::max<int64_t>(1, state.iterations() * 64));
}

int32_t countInPartNodes(Project& p, double from)
{
    int32_t n = 0;
    for (MEvent* part : p.parts)
        n += countInBlock(part->getListNode(), from);
    return n;
}

int32_t countInLoadedPartNodes(Project&, double from)
{
    int32_t n = 0;
    for (MEvent* part : loadedProject().parts)
        n += countInBlock(part->getListNode(), from);
    return n;
}

int32_t countInArrayNodes(Project& p, double from)
{
    int32_t n = 0;
    for (const IPtr<MArrayNode>& node : p.arrays)
        n += countInBlock(node.get(), from);
    return n;
}

void BM_BlockOfPartNodes(benchmark::State& state) { blockSearch(state, 1.37, countInPartNodes); }
BENCHMARK(BM_BlockOfPartNodes);

void BM_BlocksInOrderOfPartNodes(benchmark::State& state) { blockSearch(state, kBlock, countInPartNodes); }
BENCHMARK(BM_BlocksInOrderOfPartNodes);

void BM_BlockOfLoadedPartNodes(benchmark::State& state)
{
    // Written and read outside the timed blocks.
    loadedProject();
    blockSearch(state, 1.37, countInLoadedPartNodes);
}
BENCHMARK(BM_BlockOfLoadedPartNodes);

void BM_BlockOfArrayNodes(benchmark::State& state) { blockSearch(state, 1.37, countInArrayNodes); }
BENCHMARK(BM_BlockOfArrayNodes);

void BM_BlocksInOrderOfArrayNodes(benchmark::State& state) { blockSearch(state, kBlock, countInArrayNodes); }
BENCHMARK(BM_BlocksInOrderOfArrayNodes);

} // namespace
} // namespace vorn
