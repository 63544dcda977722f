// Benchmark of filling an automation lane of a project point by point, at the end and in the
// middle, for 1,000 to 16,000 points, against inserting the same new points one by one into a
// std::vector kept sorted by time: a lane no device's automation plays, and one that a device's
// automation plays, whose played curve follows each point. Also the two clean-ups that walk a
// lane, the removal of duplicates after loading and of spikes after an edit, each on a lane whose
// every other point goes, against std::unique over a std::vector of the same points; and the
// deletion of the middle half of a lane's time, against finding the same points in a std::vector
// sorted by time.
#include "automation/mautomationeditmethods.h"
#include "automation/mautomationnode.h"
#include "automation/mautomationtrack.h"
#include "automation/mparamevent.h"
#include "automation/mremovespikespostcommand.h"
#include "automation/pautomationcurve.h"
#include "automation/pautomationcurvelist.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mroot.h"
#include "midi/mmidievents.h"
#include "ratio.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn {
namespace {

// The lane of a track in a project root; a played one plays through a device's automation.
struct Lane
{
    explicit Lane(bool played)
    {
        root = IPtr<MRoot>::adopt(new MRoot);
        track = new MMidiTrackEvent(ConstString("T"));
        root->getListNode()->addEvent(track);
        track->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode).get());
        track->getAutomationNode()->setRoot(root.get());
        lane = track->getAutomationNode()->createTrackEvent(1);
        if (!played)
            return;
        automation = IPtr<MAutomationTrack>::adopt(new MAutomationTrack(root.get(), MTrackConnection()));
        lane->setTrack(automation.get());
        automation->addLane(lane, true);
    }
    ~Lane()
    {
        if (automation)
            automation->addLane(lane, false);
    }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // The number of points the device's automation plays.
    int32_t countPlayed() const
    {
        PAutomationCurveList* list = automation ? automation->getPlaybackCurves() : nullptr;
        PAutomationCurve* curve = list ? list->getCurve(0) : nullptr;
        return curve ? curve->countPoints() : -1;
    }

    IPtr<MRoot> root;
    MMidiTrackEvent* track;
    MAutomationTrackEvent* lane;
    IPtr<MAutomationTrack> automation;
};

// The start of the k-th of n points. At the end: each after the ones before it. In the middle:
// from both ends of the lane inwards, each between the last two, so that it lands halfway
// through the points before it.
double startOf(int32_t k, int32_t n, bool middle)
{
    if (!middle)
        return 0.01 * k;
    const double inwards = 0.01 * (n - k);
    return k % 2 == 0 ? 0.01 * n - inwards : 0.01 * n + inwards;
}

// Empties the lane's points and adds n new ones, the k-th made by pointOf (k).
template <class PointOf>
void refill(MListNode* points, int32_t n, PointOf&& pointOf)
{
    points->clearEvents();
    for (int32_t k = 0; k < n; ++k)
        points->addEvent(pointOf(k));
}

void fillLane(benchmark::State& state, bool middle, bool played)
{
    const auto n = int32_t(state.range(0));
    Lane l(played);
    MListNode* points = l.lane->getListNode();
    bool ordered = true;
    size_t inserted = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            refill(points, n, [&](int32_t k) { return new MParamEvent(startOf(k, n, middle), 0.5f, false); });
            ordered = ordered && points->countEvents() == n && (!played || l.countPlayed() == n);
        },
        [&] {
            std::vector<MParamEvent*> sorted;
            for (int32_t k = 0; k < n; ++k) {
                auto* point = new MParamEvent(startOf(k, n, middle), 0.5f, false);
                auto at = std::upper_bound(sorted.begin(), sorted.end(), point->getStart(),
                                           [](double start, const MParamEvent* e) { return start < e->getStart(); });
                sorted.insert(at, point);
            }
            inserted += sorted.size();
            for (MParamEvent* point : sorted)
                point->release();
        });
    // The lane holds the points in time order.
    MAccessor* walk = points->newAccessor(MAccessor::kRead);
    double last = -1.0;
    while (MEvent* point = ordered ? walk->next() : nullptr) {
        ordered = point->getStart() > last;
        last = point->getStart();
    }
    walk->release();
    if (!ordered)
        state.SkipWithError("the lane lost a point or its order, or playback did not follow");
    benchmark::DoNotOptimize(inserted);
}

void BM_FillALaneAtTheEnd(benchmark::State& state)
{
    fillLane(state, false, false);
}
BENCHMARK(BM_FillALaneAtTheEnd)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_FillALaneInTheMiddle(benchmark::State& state)
{
    fillLane(state, true, false);
}
BENCHMARK(BM_FillALaneInTheMiddle)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_FillAPlayedLaneAtTheEnd(benchmark::State& state)
{
    fillLane(state, false, true);
}
BENCHMARK(BM_FillAPlayedLaneAtTheEnd)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_FillAPlayedLaneInTheMiddle(benchmark::State& state)
{
    fillLane(state, true, true);
}
BENCHMARK(BM_FillAPlayedLaneInTheMiddle)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// A point of the reference: start, value, curve end.
struct PlainPoint
{
    double start;
    float value;
    bool curveEnd;
};

// The k-th of n points: every odd one lies 0.0001 after the one before it with the same value,
// so that both clean-ups remove it.
PlainPoint pairedPoint(int32_t k)
{
    const double start = 0.01 * (k / 2) + (k % 2 ? 0.0001 : 0.0);
    return {start, float((k / 2) % 100) / 100.0f, false};
}

// Fills the lane, cleans it by clean, and checks that half of the points are left; the
// reference does the same to a std::vector by std::unique.
template <class Clean>
void cleanLane(benchmark::State& state, Clean&& clean)
{
    const auto n = int32_t(state.range(0));
    Lane l(false);
    bool halved = true;
    size_t kept = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            refill(l.lane->getListNode(), n, [](int32_t k) {
                const PlainPoint p = pairedPoint(k);
                return new MParamEvent(p.start, p.value, p.curveEnd);
            });
            clean(*l.lane);
            halved = halved && l.lane->getListNode()->countEvents() == n / 2;
        },
        [&] {
            std::vector<PlainPoint> plain;
            plain.reserve(size_t(n));
            for (int32_t k = 0; k < n; ++k)
                plain.push_back(pairedPoint(k));
            const auto end = std::unique(plain.begin(), plain.end(), [](const PlainPoint& a, const PlainPoint& b) {
                return std::fabs(b.start - a.start) < 0.001 && std::fabs(b.value - a.value) < 0.00001 &&
                       a.curveEnd == b.curveEnd;
            });
            kept += size_t(end - plain.begin());
        });
    if (!halved)
        state.SkipWithError("the clean-up did not leave every other point");
    benchmark::DoNotOptimize(kept);
}

void BM_RemoveDuplicatePointsAfterLoading(benchmark::State& state)
{
    cleanLane(state, [](MAutomationTrackEvent& lane) { lane.removeDuplicatePoints(); });
}
BENCHMARK(BM_RemoveDuplicatePointsAfterLoading)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_RemoveSpikesAfterAnEdit(benchmark::State& state)
{
    cleanLane(state, [](MAutomationTrackEvent& lane) {
        auto* command = new MRemoveSpikesPostCommand(lane.getListNode(), -1.0);
        command->doAction();
        command->release();
    });
}
BENCHMARK(BM_RemoveSpikesAfterAnEdit)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Deleting the middle half of the time of a lane of n points 0.01 s apart queues the removal of
// the points inside and the points at the range's ends; the reference finds the same points by
// binary search in a std::vector and copies them out.
void BM_DeleteTheMiddleOfALane(benchmark::State& state)
{
    const auto n = int32_t(state.range(0));
    Lane l(false);
    std::vector<MParamEvent*> sorted;
    for (int32_t k = 0; k < n; ++k) {
        auto* point = new MParamEvent(0.01 * k, float(k % 100) / 100.0f, false);
        l.lane->getListNode()->addEvent(point);
        sorted.push_back(point);
    }
    const MContext root(l.root.get());
    const MContext lane(MContext(root, l.track), l.lane);
    const double start = 0.01 * n / 4 + 0.005;
    const double length = 0.01 * n / 2;
    bool queued = true;
    size_t found = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            MCommandPreparer preparer(l.root.get());
            queued = queued && l.lane->getEditMethods().deleteRange(preparer, lane, start, length, false, nullptr,
                                                                    false) &&
                     preparer.getMacroCommand()->countCommands() >= n / 2;
        },
        [&] {
            auto byStart = [](const MParamEvent* e, double at) { return e->getStart() < at; };
            const auto from = std::lower_bound(sorted.begin(), sorted.end(), start, byStart);
            const auto to = std::lower_bound(from, sorted.end(), start + length, byStart);
            std::vector<MParamEvent*> inside(from, to);
            found += inside.size();
        });
    if (!queued)
        state.SkipWithError("the deletion did not queue the removal of the points inside");
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_DeleteTheMiddleOfALane)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
