// Benchmark of adding and removing a user attribute of the markers in a project of 500 to 8,000
// markers on one track (each looks through every marker for values of the attribute), against one
// walk of the track's events through its accessor asking each marker the same.
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "marker/mmarkerevent.h"
#include "marker/pmarkerattributesettings.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <string>

namespace vorn {
namespace {

void BM_AddAndRemoveUserAttribute(benchmark::State& state)
{
    auto root = IPtr<MRoot>::adopt(new MRoot);
    auto node = IPtr<MListNode>::adopt(new MListNode);
    auto implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* track = new MTrackEvent(node.get(), implementation.get());
    root->getListNode()->addEvent(track);
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* marker = new MMarkerEvent;
        marker->setStart(double(i));
        track->getListNode()->addEvent(marker);
    }
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(root.get());
    bool removed = true;
    int64_t held = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            const std::string id = settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText);
            removed = settings->removeUserAttribute(id.c_str(), nullptr) && removed;
        },
        [&] {
            MAccessor* accessor = track->getListNode()->newAccessor(MAccessor::kRead);
            while (MEvent* event = accessor->next())
                held += static_cast<MMarkerEvent*>(event)->hasUserValue("User:1") ? 1 : 0;
            accessor->release();
            benchmark::DoNotOptimize(held);
        });
    if (!removed || held != 0)
        state.SkipWithError("the attribute was not added and removed");
}
BENCHMARK(BM_AddAndRemoveUserAttribute)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
