// Benchmark of adding and removing a user attribute of the markers in a project of 500 to 8,000
// markers on one track (each looks through every marker for values of the attribute), against one
// walk of the track's events through its accessor asking each marker the same; and of reading a
// marker track of 2,000 to 32,000 markers back from its binary record, against reading back a
// plain track of as many markers.
#include "collect/fmemorystream.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "marker/mmarkerevent.h"
#include "marker/pmarkerattributesettings.h"
#include "ratio.h"
#include "storage/cmobjectarchive.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

// The record of the track holding that many markers, one a second.
std::vector<uint8_t> recordOfMarkers(MTrackEvent* track, int64_t markers)
{
    IPtr<MTrackEvent> held = IPtr<MTrackEvent>::adopt(track);
    for (int64_t i = 0; i < markers; ++i) {
        auto* marker = new MMarkerEvent;
        marker->setStart(double(i));
        track->getListNode()->addEvent(marker);
    }
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        writer.writeObject(static_cast<CmObject*>(track));
    }
    return std::vector<uint8_t>(stream->getData(), stream->getData() + stream->getSize());
}

// The count of events of the track read back from the record; -1 when reading failed.
int32_t eventsReadBack(std::vector<uint8_t>& record, const char* className)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(record.data(), int32_t(record.size())));
    CmObjectArchive reader(*stream, false);
    CmObject* object = reader.readObject(className);
    if (!object)
        return -1;
    const int32_t count = reader.getResult() == 0 ? static_cast<MTrackEvent*>(object)->getListNode()->countEvents() : -1;
    object->release();
    return count;
}

void BM_ReadAMarkerTrackBack(benchmark::State& state)
{
    std::vector<uint8_t> markerTrack = recordOfMarkers(MMarkerTrackEvent::createNamed(), state.range(0));
    auto implementation = IPtr<MTrack>::adopt(new MTrack);
    std::vector<uint8_t> plainTrack = recordOfMarkers(
        new MTrackEvent(IPtr<MListNode>::adopt(new MListNode).get(), implementation.get()), state.range(0));
    bool whole = true;
    bench::compareSideBySide(
        state, 1, [&] { whole = eventsReadBack(markerTrack, "MMarkerTrackEvent") == state.range(0) && whole; },
        [&] { whole = eventsReadBack(plainTrack, "MTrackEvent") == state.range(0) && whole; });
    if (!whole)
        state.SkipWithError("a track did not read back whole");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAMarkerTrackBack)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
} // namespace vorn
