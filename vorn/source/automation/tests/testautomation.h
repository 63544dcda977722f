// Helpers of the automation tests: a track's automation track with points, and the points as
// (start, value) pairs.
#pragma once

#include "automation/mautomationnode.h"
#include "automation/mparamevent.h"
#include "engine/mtrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <utility>
#include <vector>

namespace vorn::test {

using Points = std::vector<std::pair<double, float>>;

// A new automation track of the parameter on the track (which gets an automation node when it
// has none), holding points at the given starts and values; the track's root is given to both.
inline MAutomationTrackEvent* addLane(MTrackEvent* track, int32_t parameter, const Points& points)
{
    if (!track->getAutomationNode()) {
        track->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode).get());
        track->getAutomationNode()->setRoot(track->getRoot());
    }
    auto* lane = new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), parameter);
    track->getAutomationNode()->addEvent(lane);
    lane->setRoot(track->getRoot());
    for (const auto& [start, value] : points)
        lane->getListNode()->addEvent(new MParamEvent(start, value, false));
    return lane;
}

inline Points pointsOf(const MEvent* lane)
{
    Points out;
    const MListNode* list = lane->getListNode();
    for (int32_t i = 0; list && i < list->countEvents(); ++i) {
        auto* point = static_cast<MParamEvent*>(list->eventAt(i));
        out.emplace_back(point->getStart(), point->getValue());
    }
    return out;
}

// The lane's points equal the expected ones, starts within 1e-9 and values within 1e-6.
inline ::testing::AssertionResult hasPoints(const MEvent* lane, const Points& expected)
{
    const Points actual = pointsOf(lane);
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = std::fabs(actual[i].first - expected[i].first) < 1e-9 &&
               std::fabs(actual[i].second - expected[i].second) < 1e-6;
    if (same)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << std::setprecision(10) << "points:";
    for (const auto& [start, value] : actual)
        failure << " (" << start << ", " << value << ")";
    return failure;
}

} // namespace vorn::test
