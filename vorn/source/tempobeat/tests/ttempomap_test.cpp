// Tests of the unchangeable tempo map copy and of its hand-over slot.
#include "tempobeat/ttempomap.h"

#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using Point = TTempoMap::Point;

std::unique_ptr<const TTempoMap> mapOf(std::vector<Point> points, float fixedTempo = 120.0f, bool fixedMode = false)
{
    TTempoMap::computeSeconds(points);
    return std::make_unique<const TTempoMap>(std::move(points), fixedTempo, fixedMode);
}

// 120 BPM to tick 960, then 60 BPM to tick 1920, then a ramp up to 120 BPM at tick 2880.
std::unique_ptr<const TTempoMap> threeSegments()
{
    return mapOf({{0.0, 0.0, 0.5f, MTempoEvent::kJump},
                  {960.0, 0.0, 1.0f, MTempoEvent::kJump},
                  {2880.0, 0.0, 0.5f, MTempoEvent::kRamp}});
}

TEST(TTempoMap, SecondsFollowTheJumpsAndRampsOfThePoints)
{
    const std::unique_ptr<const TTempoMap> map = threeSegments();
    const std::vector<Point>& points = map->getPoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[1].seconds, 1.0);
    // A ramp from 60 to 120 BPM over four quarters lasts 4 ln 2 seconds.
    EXPECT_NEAR(points[2].seconds, 1.0 + 4.0 * std::log(2.0), 1e-9);
    struct Case
    {
        double ticks;
        double seconds;
        float tempo;
    };
    const Case cases[] = {
        {-480.0, -0.5, 120.0f}, {480.0, 0.5, 120.0f}, {960.0, 1.0, 60.0f},
        {1440.0, 1.0 + 4.0 * std::log(1.25), 75.0f},
        {2880.0, 1.0 + 4.0 * std::log(2.0), 120.0f}, {3360.0, 1.5 + 4.0 * std::log(2.0), 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_NEAR(map->ticksToSeconds(c.ticks), c.seconds, 1e-9);
        EXPECT_NEAR(map->secondsToTicks(c.seconds), c.ticks, 0.001);
        EXPECT_NEAR(map->getTempoAt(c.ticks), c.tempo, 1e-3);
    }
    EXPECT_NEAR(map->getTempoAtSeconds(1.0 + 4.0 * std::log(1.25)), 75.0f, 1e-3);
}

// Ramps between tempos far apart, as seconds per beat (the largest and smallest a point takes
// among them): every conversion of both maps, the track's and its copy's, answers a number,
// and times and positions keep their order.
TEST(TTempoMap, RampsBetweenFarApartTemposConvertToFiniteTimesInOrder)
{
    const std::pair<float, float> ramps[] = {
        {float(60.0 / 1e16), 60.0f}, {60.0f, float(60.0 / 1e16)}, {0x1p-100f, 3599.0f}, {3599.0f, 0x1p-100f},
        {0x1p-100f, 0.5f}, {0.5f, 0.5000001f},
    };
    for (const auto& [first, second] : ramps) {
        SCOPED_TRACE(testing::Message() << first << " to " << second);
        const std::unique_ptr<const TTempoMap> copy =
            mapOf({{0.0, 0.0, first, MTempoEvent::kJump}, {960.0, 0.0, second, MTempoEvent::kRamp}});
        IPtr<MTempoTrackEvent> track = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent);
        track->points().front()->setSecondsPerBeat(first);
        auto* end = new MTempoEvent(960.0, 120.0f, MTempoEvent::kRamp);
        end->setSecondsPerBeat(second);
        ASSERT_TRUE(track->getTempoNode()->addEvent(end));
        const std::pair<const char*, std::function<double(double)>> toSeconds[] = {
            {"copy", [&](double t) { return copy->ticksToSeconds(t); }},
            {"track", [&](double t) { return track->ticksToSeconds(t); }}};
        const std::pair<const char*, std::function<double(double)>> toTicks[] = {
            {"copy", [&](double s) { return copy->secondsToTicks(s); }},
            {"track", [&](double s) { return track->secondsToTicks(s); }}};
        for (int32_t map = 0; map < 2; ++map) {
            SCOPED_TRACE(toSeconds[map].first);
            std::vector<double> seconds;
            for (double ticks = -10.0; ticks <= 1200.0; ticks += 2.5) {
                seconds.push_back(toSeconds[map].second(ticks));
                ASSERT_TRUE(std::isfinite(seconds.back())) << ticks;
                const float tempo = map == 0 ? copy->getTempoByRule(ticks) : track->getTempoByRule(ticks);
                ASSERT_TRUE(std::isfinite(tempo) && (ticks < 0.0 || tempo > 0.0f)) << ticks << ": " << tempo;
            }
            EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end()));
            std::vector<double> ticks;
            for (double s : seconds) {
                ticks.push_back(toTicks[map].second(s));
                ASSERT_TRUE(std::isfinite(ticks.back())) << s;
            }
            EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
            EXPECT_NEAR(ticks.back(), 1200.0, 0.001);
        }
    }
}

// On a jump's segment and where a ramp leaves its point, the seconds per beat in force are the
// point's own, also those its tempo set again would not give; inside a ramp they are the line's
// tempo's; a curve type the map does not know counts at 120.
TEST(TTempoMap, SecondsPerBeatByRuleAreTheRulingPointsOwnSaveInsideARamp)
{
    const float stored = 0.45f; // 133.33 BPM as older files hold it
    ASSERT_NE(MTempoEvent::secondsPerBeatOf(MTempoEvent::tempoOf(stored)), stored);
    const std::unique_ptr<const TTempoMap> map = mapOf({{0.0, 0.0, stored, MTempoEvent::kJump},
                                                        {960.0, 0.0, 1.0f, MTempoEvent::kRamp},
                                                        {1920.0, 0.0, stored, MTempoEvent::kJump},
                                                        {2880.0, 0.0, 0.3f, MTempoEvent::kJump},
                                                        {3840.0, 0.0, 0.25f, 7}});
    const float inRamp = MTempoEvent::secondsPerBeatOf(map->getTempoByRule(480.0));
    ASSERT_NE(inRamp, stored);
    ASSERT_NE(inRamp, 1.0f);
    const std::pair<double, float> cases[] = {
        {0.0, stored}, {480.0, inRamp}, {960.0, 1.0f}, {1920.0, stored}, {2400.0, stored}, {3000.0, 0.5f},
        {4000.0, 0.25f},
    };
    for (const auto& [ticks, secondsPerBeat] : cases)
        EXPECT_EQ(map->getSecondsPerBeatByRule(ticks), secondsPerBeat) << "at " << ticks;
    EXPECT_EQ(mapOf({})->getSecondsPerBeatByRule(480.0), 0.5f);
}

// Before 0 the conversions count with the first point's tempo, and so does the tempo there
// (what a plug-in is told during a count-in): a ramp leaving the first point does not go on
// backwards, where its line would reach no tempo at all.
TEST(TTempoMap, BeforeZeroTheTempoIsTheFirstPointsAsTheConversionsCount)
{
    // 120 BPM rising to 240 BPM over one quarter: the line gives 0 BPM one quarter before 0.
    const std::unique_ptr<const TTempoMap> map =
        mapOf({{0.0, 0.0, 0.5f, MTempoEvent::kJump}, {480.0, 0.0, 0.25f, MTempoEvent::kRamp}});
    for (const double ticks : {-0.5, -480.0, -960.0, -1.0e6}) {
        SCOPED_TRACE(ticks);
        EXPECT_EQ(map->getTempoAt(ticks), 120.0f);
        EXPECT_EQ(map->getSecondsPerBeatByRule(ticks), 0.5f);
        EXPECT_DOUBLE_EQ(map->ticksToSeconds(ticks), ticks / 960.0);
        EXPECT_EQ(map->getTempoAtSeconds(map->ticksToSeconds(ticks)), 120.0f);
    }
    EXPECT_FLOAT_EQ(map->getTempoAt(240.0), 180.0f);
}

TEST(TTempoMap, FixedModeIgnoresThePointsAndAnEmptyMapCountsAt120)
{
    std::vector<Point> points = threeSegments()->getPoints();
    const std::unique_ptr<const TTempoMap> fixed = mapOf(points, 90.0f, true);
    EXPECT_FLOAT_EQ(fixed->getTempoAt(1440.0), 90.0f);
    EXPECT_NEAR(fixed->ticksToSeconds(1440.0), 2.0, 1e-6);
    EXPECT_NEAR(fixed->secondsToTicks(2.0), 1440.0, 1e-3);
    EXPECT_FLOAT_EQ(fixed->getTempoByRule(1440.0), 75.0f);

    const std::unique_ptr<const TTempoMap> empty = mapOf({});
    EXPECT_DOUBLE_EQ(empty->ticksToSeconds(960.0), 1.0);
    EXPECT_DOUBLE_EQ(empty->secondsToTicks(1.0), 960.0);
    EXPECT_FLOAT_EQ(empty->getTempoAt(960.0), 120.0f);
}

// One point at 0 with the tempo, for a slot.
std::vector<Point> single(float secondsPerBeat) { return {{0.0, 0.0, secondsPerBeat, MTempoEvent::kJump}}; }

TEST(TTempoMapSlot, AReaderKeepsItsMapAcrossAPublicationAndTheNextReaderSeesTheNewOne)
{
    TTempoMapSlot slot;
    {
        TTempoMapSlot::Reader none(slot);
        EXPECT_EQ(none.get(), nullptr);
    }
    slot.publish(single(0.5f), 120.0f, false);
    TTempoMapSlot::Reader held(slot);
    ASSERT_NE(held.get(), nullptr);
    slot.publish(single(1.0f), 120.0f, false);
    // The replaced map stays readable (the test build's address checks would see it freed).
    EXPECT_DOUBLE_EQ(held->ticksToSeconds(960.0), 1.0);
    TTempoMapSlot::Reader next(slot);
    EXPECT_DOUBLE_EQ(next->ticksToSeconds(960.0), 2.0);
    EXPECT_EQ(next->getGeneration(), held->getGeneration() + 1);
}

TEST(TTempoMapSlot, EachPublicationIsANewGenerationWithItsFixedTempo)
{
    TTempoMapSlot slot;
    for (uint64_t generation = 1; generation <= 3; ++generation) {
        slot.publish(single(0.5f), 60.0f, generation == 2);
        TTempoMapSlot::Reader map(slot);
        EXPECT_EQ(map->getGeneration(), generation);
        EXPECT_DOUBLE_EQ(map->ticksToSeconds(960.0), generation == 2 ? 2.0 : 1.0);
    }
}

TEST(TTempoMapSlot, TheMapInForceOutlivesNewerPublicationsUntilTheFollowerBringsAnother)
{
    TTempoMapSlot slot;
    slot.publish(single(0.5f), 120.0f, false);
    {
        TTempoMapSlot::Reader follower(slot);
        slot.bringIntoForce(follower);
    }
    slot.publish(single(1.0f), 120.0f, false);
    slot.publish(single(1.5f), 120.0f, false);
    slot.freeRetired();
    {
        // Read after the frees (the test build's address checks would see it freed).
        TTempoMapSlot::Reader inForce(slot, TTempoMapSlot::kInForce);
        EXPECT_EQ(inForce->getGeneration(), 1u);
        EXPECT_DOUBLE_EQ(inForce->ticksToSeconds(960.0), 1.0);
        TTempoMapSlot::Reader newest(slot);
        EXPECT_EQ(newest->getGeneration(), 3u);
        slot.bringIntoForce(newest);
    }
    slot.freeRetired();
    {
        TTempoMapSlot::Reader inForce(slot, TTempoMapSlot::kInForce);
        EXPECT_EQ(inForce->getGeneration(), 3u);
    }
    // Without a follower the readers of the map in force read the newest.
    slot.withdrawFromForce();
    slot.publish(single(0.5f), 120.0f, false);
    TTempoMapSlot::Reader inForce(slot, TTempoMapSlot::kInForce);
    EXPECT_EQ(inForce->getGeneration(), 4u);
}

// A map that counts its living copies, so that a test sees which ones the slot freed.
struct CountedMap
{
    CountedMap(int32_t value, uint64_t generation) : value(value), generation(generation) { ++living; }
    ~CountedMap() { --living; }
    static inline int32_t living = 0;
    int32_t value;
    uint64_t generation;
};

TEST(TTempoMapSlot, TheKeptMapOutlivesNewerPublicationsUntilAnotherIsKept)
{
    TMapSlot<CountedMap> slot;
    slot.publish(1);
    {
        TMapSlot<CountedMap>::Reader keeper(slot);
        slot.keep(keeper);
    }
    slot.publish(2);
    slot.publish(3);
    {
        TMapSlot<CountedMap>::Reader newest(slot);
        slot.bringIntoForce(newest);
    }
    slot.freeRetired();
    // The kept first, the second nothing holds, the third in force and newest.
    EXPECT_EQ(CountedMap::living, 2);
    {
        TMapSlot<CountedMap>::Reader keeper(slot);
        EXPECT_EQ(keeper->value, 3);
        slot.keep(keeper);
    }
    slot.freeRetired();
    EXPECT_EQ(CountedMap::living, 1);
    // Out of force only the keeper holds the third; while a reader is inside, one it let go stays.
    slot.withdrawFromForce();
    slot.publish(4);
    EXPECT_EQ(CountedMap::living, 2);
    {
        TMapSlot<CountedMap>::Reader inside(slot);
        slot.keep(inside);
        slot.freeRetired();
        EXPECT_EQ(CountedMap::living, 2);
    }
    slot.freeRetired();
    EXPECT_EQ(CountedMap::living, 1);
}

} // namespace
} // namespace vorn
