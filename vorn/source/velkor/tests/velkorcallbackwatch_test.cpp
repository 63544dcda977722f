// Tests of how the watchdog tells a stalled device from one that is starting: callbacks made
// before its first look count, only a device without any callback since its start waits, a
// stream watched on after a failed stop does not, and a pause shorter than the stall limit is
// ridden out.
#include "velkor/velkormodule/velkorcallbackwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vorn {
namespace {

using std::chrono::milliseconds;

struct Look
{
    int64_t count;
    milliseconds at;
    bool stalled;
};

using From = CallbackWatch::From;

struct Case
{
    const char* name;
    int64_t countAtStart;
    From from;
    std::vector<Look> looks;
};

TEST(CallbackWatch, ADeviceThatCalledBackAndStopsIsStalledAtOnceOneWithoutACallbackWaitsForItsFirst)
{
    const Case cases[] = {
        // Callbacks came between the start and the first look, then none: a stall, not a start.
        {"called back before the first look", 40, From::kStart,
         {{43, milliseconds(100), false}, {43, milliseconds(200), true}}},
        {"stops after calling back", 0, From::kStart,
         {{3, milliseconds(100), false}, {9, milliseconds(200), false}, {9, milliseconds(300), true}}},
        // Counts go on from earlier runs of the device: only new ones are calls.
        {"no call since a restart", 500, From::kStart,
         {{500, milliseconds(100), false}, {500, milliseconds(1900), false}, {500, milliseconds(2000), true}}},
        {"a late first call", 0, From::kStart,
         {{0, milliseconds(100), false}, {0, milliseconds(1500), false}, {2, milliseconds(1600), false},
          {5, milliseconds(1700), false}, {5, milliseconds(1800), true}}},
        // A stream whose stop failed ran before: no call since is a stall at the first look.
        {"watched on, no call", 500, From::kRunning, {{500, milliseconds(100), true}}},
        {"watched on, calling back", 500, From::kRunning,
         {{504, milliseconds(100), false}, {510, milliseconds(200), false}, {510, milliseconds(300), true}}},
    };
    const CallbackWatch::Clock::time_point started{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackWatch watch(c.countAtStart, started, c.from, milliseconds(100));
        for (const Look& look : c.looks)
            EXPECT_EQ(watch.stalled(look.count, started + look.at), look.stalled) << look.at.count() << " ms";
    }
}

// A busy machine holds a callback thread back for some tens of milliseconds, at times some
// hundreds: the stream resumes, and a take running over it must go on. Only a device without a
// call for the whole limit, however often the watchdog looks meanwhile, is stalled. Each look
// that found no call since the last one and let the device be counts as a pause; a starting
// device's looks do not.
TEST(CallbackWatch, APauseShorterThanTheStallLimitIsRiddenOut)
{
    const struct
    {
        Case c;
        int64_t pauses;
    } cases[] = {
        {{"a pause of 300 ms", 0, From::kStart,
          {{5, milliseconds(100), false}, {5, milliseconds(200), false}, {5, milliseconds(300), false},
           {5, milliseconds(400), false}, {9, milliseconds(500), false}, {12, milliseconds(600), false}}},
         3},
        {{"no call for the limit", 0, From::kStart,
          {{5, milliseconds(100), false}, {5, milliseconds(200), false}, {5, milliseconds(500), false},
           {5, milliseconds(600), true}}},
         2},
        {{"watched on, a pause", 500, From::kRunning,
          {{500, milliseconds(100), false}, {500, milliseconds(400), false}, {501, milliseconds(450), false},
           {501, milliseconds(900), false}, {501, milliseconds(950), true}}},
         3},
        {{"a pause after a late first call", 0, From::kStart,
          {{0, milliseconds(100), false}, {0, milliseconds(1500), false}, {2, milliseconds(1600), false},
           {2, milliseconds(2050), false}, {2, milliseconds(2100), true}}},
         1},
    };
    const CallbackWatch::Clock::time_point started{};
    for (const auto& [c, pauses] : cases) {
        SCOPED_TRACE(c.name);
        CallbackWatch watch(c.countAtStart, started, c.from, CallbackWatch::kStallLimit);
        for (const Look& look : c.looks)
            EXPECT_EQ(watch.stalled(look.count, started + look.at), look.stalled) << look.at.count() << " ms";
        EXPECT_EQ(watch.countPauses(), pauses);
    }
}

} // namespace
} // namespace vorn
