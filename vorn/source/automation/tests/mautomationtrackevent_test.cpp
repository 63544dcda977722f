// Tests of automation tracks: the value of their points at a time in each curve mode, the
// stored flags word of both forms, the older binary form and the clean-up of duplicate points
// and of points without a place.
#include "automation/mautomationnode.h"

#include "automation/pautomationcurve.h"
#include "automation/tests/testautomation.h"
#include "collect/fattributes.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vorn {
namespace {

using test::Points;
using test::pointsOf;

// Builds the lane the tests share: parameter 7, the given curve mode, and the points in the order
// listed. Values go in as they are, so a test can also plant a NaN, an infinity or a value outside
// 0 to 1 and see what loading makes of it.
IPtr<MAutomationTrackEvent> laneWith(const Points& points, int32_t mode = MAutomationTrackEvent::kCurveLinear)
{
    IPtr<MAutomationTrackEvent> lane =
        IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 7));
    lane->setCurveMode(mode);
    // The list takes over the reference each new event is created with, so nothing is released
    // here.
    for (const auto& [start, value] : points)
        lane->getListNode()->addEvent(new MParamEvent(start, value, false));
    return lane;
}

// Checks interpolation over three points: 0.2 at 0, 0.6 at 1 and 0.6 at 2. The linear modes join
// neighbours, so 0.5 gives 0.2 + 0.5 * 0.4 = 0.4 and 0.25 gives 0.3. The step and discrete modes
// hold the earlier value, 0.2, even at 0.99. Before the first point its value applies, and after
// the last point the last one's.
TEST(MAutomationTrackEvent, TheValueAtATimeJoinsThePointsByTheCurveMode)
{
    struct Case
    {
        int32_t mode;
        double at;
        float value;
    };
    const Case cases[] = {
        {MAutomationTrackEvent::kCurveLinear, 0.5, 0.4f},   {MAutomationTrackEvent::kCurveLinear2, 0.25, 0.3f},
        {MAutomationTrackEvent::kCurveStep, 0.5, 0.2f},     {MAutomationTrackEvent::kCurveDiscrete, 0.99, 0.2f},
        {MAutomationTrackEvent::kCurveLinear, -1.0, 0.2f},  {MAutomationTrackEvent::kCurveLinear, 0.0, 0.2f},
        {MAutomationTrackEvent::kCurveLinear, 1.0, 0.6f},   {MAutomationTrackEvent::kCurveLinear, 7.0, 0.6f},
        {MAutomationTrackEvent::kCurveLinear, 1.5, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.at);
        IPtr<MAutomationTrackEvent> lane = laneWith({{0.0, 0.2f}, {1.0, 0.6f}, {2.0, 0.6f}}, c.mode);
        // The start value lies outside the normalized range, so a call that wrote nothing could
        // not pass by chance.
        float value = -1.0f;
        EXPECT_TRUE(lane->getValueAt(c.at, value));
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

// On a long lane, asked in no order of time, each value joins the last point at or before the
// time with the one after it, also where two points share a start.
TEST(MAutomationTrackEvent, TheValueAtATimeOfALongLaneJoinsTheTwoPointsAroundIt)
{
    constexpr int32_t kPoints = 1000;
    Points points;
    for (int32_t i = 0; i < kPoints; ++i)
        points.push_back({0.01 * i, float((i * 37) % 101) / 100.0f});
    // A second point at the start of point 500, just behind it.
    points.insert(points.begin() + 501, {0.01 * 500, 0.99f});
    IPtr<MAutomationTrackEvent> lane = laneWith(points);
    for (int32_t probe = 0; probe < 400; ++probe) {
        // 389 and 1001 share no factor, so the 400 probes ask for 400 different steps and jump
        // about in time: 0, 389, 778, 166 and so on. A lookup that relied on rising times would
        // fail here.
        const int32_t step = (probe * 389) % (kPoints + 1);
        // The offset puts each time 0.0037 before a multiple of 0.01, clear of the points
        // themselves, so rounding cannot decide which pair surrounds it. Step 0 gives -0.0037,
        // which lies before the first point.
        const double at = 0.01 * step - 0.0037;
        SCOPED_TRACE(testing::Message() << "at " << at);
        // A plain scan serves as the reference. Because it compares with <=, it stops at the later
        // of two points sharing a start. Step 500 asks at 4.9963, so there the line runs from
        // point 499 to the first point at 5.0, whose value is 0.17, and not to the 0.99 behind it.
        size_t low = 0;
        while (low + 1 < points.size() && points[low + 1].first <= at)
            ++low;
        float expected = points.front().second;
        if (at >= points.back().first)
            expected = points.back().second;
        else if (at > points.front().first)
            expected = float(points[low].second + (points[low + 1].second - points[low].second) /
                                                      (points[low + 1].first - points[low].first) *
                                                      (at - points[low].first));
        float value = -1.0f;
        EXPECT_TRUE(lane->getValueAt(at, value));
        // The comparison is exact, so the expected value must keep its order of operations: slope
        // first, then the distance, then one narrowing to float. A rearranged formula could differ
        // in the last bit.
        EXPECT_EQ(value, expected);
    }
    float value = -1.0f;
    // Exactly on the shared start the second point wins: 0.99, not the 0.17 of the first.
    EXPECT_TRUE(lane->getValueAt(5.0, value));
    EXPECT_EQ(value, 0.99f);
}

// The first two points lie only 0.0004 apart. A line between them would give 0.5 halfway, but so
// short a stretch is not interpolated and keeps the earlier 0.2.
TEST(MAutomationTrackEvent, PointsCloserThanTheThresholdHoldTheEarlierValue)
{
    IPtr<MAutomationTrackEvent> lane = laneWith({{1.0, 0.2f}, {1.0004, 0.8f}, {2.0, 0.8f}});
    float value = 0.0f;
    EXPECT_TRUE(lane->getValueAt(1.0002, value));
    EXPECT_EQ(value, 0.2f);
}

// A curve end still has its value at its own start, but after it the lane has none until the next
// point. The call then returns false and yet writes the curve end's value, so callers must look at
// the result and not at the value alone.
TEST(MAutomationTrackEvent, ACurveEndLeavesNoValueUpToTheNextPoint)
{
    IPtr<MAutomationTrackEvent> lane = laneWith({{0.0, 0.2f}, {1.0, 0.6f}, {3.0, 0.9f}});
    static_cast<MParamEvent*>(lane->getListNode()->eventAt(1))->setCurveEndDirect(true);
    float value = 0.0f;
    EXPECT_FALSE(lane->getValueAt(2.0, value));
    EXPECT_EQ(value, 0.6f);
    EXPECT_TRUE(lane->getValueAt(3.5, value));
    EXPECT_EQ(value, 0.9f);
    // With the last point a curve end too, nothing follows to start the curve again: 3.0 still
    // answers true, 3.5 answers false.
    static_cast<MParamEvent*>(lane->getListNode()->eventAt(2))->setCurveEndDirect(true);
    EXPECT_TRUE(lane->getValueAt(3.0, value));
    EXPECT_FALSE(lane->getValueAt(3.5, value));
    EXPECT_EQ(value, 0.9f);
    IPtr<MAutomationTrackEvent> empty = laneWith({});
    // Set to 1 so that the 0 expected next must have been written by the call: a lane without
    // points answers true with 0.
    value = 1.0f;
    EXPECT_TRUE(empty->getValueAt(1.0, value));
    EXPECT_EQ(value, 0.0f);
}

TEST(MAutomationTrackEvent, TheFlagsWordRestoresStatesAndCurveMode)
{
    struct Case
    {
        int32_t stored; // -1: no "TrackFlags"
        bool shown;
        bool heldBack;
        int32_t mode;
    };
    // The first three words differ only in their lowest bits and select three modes; the words
    // without 0x10 give the linear mode. 0x4 alone shows the lane, while 0xC, which adds 0x8,
    // makes it held back and not shown. A missing word leaves the defaults.
    const Case cases[] = {
        {0x12, false, false, MAutomationTrackEvent::kCurveLinear2},
        {0x11, false, false, MAutomationTrackEvent::kCurveStep},
        {0x10, false, false, MAutomationTrackEvent::kCurveDiscrete},
        {0x4, true, false, MAutomationTrackEvent::kCurveLinear},
        {0xC, false, true, MAutomationTrackEvent::kCurveLinear},
        {-1, false, false, MAutomationTrackEvent::kCurveLinear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        IPtr<MAutomationTrackEvent> source = laneWith({{1.0, 0.5f}});
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(source->store(*stored));
        // A lane with default states and the linear mode writes no flags word, so the word read
        // below is the one the test puts in.
        EXPECT_FALSE(stored->hasAttribute(ConstString("TrackFlags")));
        if (c.stored >= 0)
            stored->setInt("TrackFlags", c.stored);
        IPtr<MAutomationTrackEvent> read = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
        ASSERT_TRUE(read->restore(*stored));
        EXPECT_EQ(read->getParameter(), 7);
        EXPECT_EQ(read->isShown(), c.shown);
        EXPECT_EQ((read->getTrackFlags() & MAutomationTrackEvent::kHeldBack) != 0, c.heldBack);
        EXPECT_EQ(read->getCurveMode(), c.mode);
        // Reading is switched on after loading in each case, whatever the stored word holds and
        // also when there is none.
        EXPECT_TRUE(read->getTrackFlags() & MAutomationTrackEvent::kRead);
        EXPECT_EQ(pointsOf(read.get()), (Points{{1.0, 0.5f}}));
    }
}

// Writes one lane, then reads its bytes three ways: whole, as version 0 without the lane's own
// fields, and cut short.
TEST(MAutomationTrackEvent, TheBinaryFormKeepsParameterStatesAndModeAndTheOldestOnlyTheTrack)
{
    IPtr<MAutomationTrackEvent> source = laneWith({{1.0, 0.5f}, {2.0, 0.25f}}, MAutomationTrackEvent::kCurveDiscrete);
    source->setShown(true);
    const std::vector<uint8_t> bytes = archived(source.get());
    IPtr<MAutomationTrackEvent> read = readBack<MAutomationTrackEvent, MTrackEvent>(bytes, "MAutomationTrackEvent");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getParameter(), 7);
    EXPECT_TRUE(read->isShown());
    EXPECT_EQ(read->getCurveMode(), MAutomationTrackEvent::kCurveDiscrete);
    EXPECT_EQ(pointsOf(read.get()), (Points{{1.0, 0.5f}, {2.0, 0.25f}}));
    // Version 0: the track event's form alone (tag, float and flags word cut: 10 bytes).
    IPtr<MAutomationTrackEvent> old = readBack<MAutomationTrackEvent, MTrackEvent>(
        asOlderVersion(bytes, "MAutomationTrackEvent", 0, 10), "MAutomationTrackEvent");
    ASSERT_TRUE(old);
    // Version 0 has no parameter to read, so the lane keeps -1, and it is not shown although the
    // source was. Its points survive because they belong to the track event's part.
    EXPECT_EQ(old->getParameter(), -1);
    EXPECT_FALSE(old->isShown());
    EXPECT_EQ(pointsOf(old.get()), (Points{{1.0, 0.5f}, {2.0, 0.25f}}));
    std::vector<uint8_t> cut = bytes;
    // The lane's own fields end the record, so three bytes less take the flags word and one byte
    // of the float. A record that ends too early gives no object at all.
    cut.resize(cut.size() - 3);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_FALSE((readBack<MAutomationTrackEvent, MTrackEvent>(cut, "MAutomationTrackEvent")));
}

TEST(MAutomationTrackEvent, RecordsOfThePreviousFormKeepTheirParameterAndShownState)
{
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        IPtr<MAutomationTrackEvent> source = laneWith({{1.0, 0.5f}, {2.0, 0.25f}});
        source->setShown(shown);

        // The previous binary form: class version 0, the track event's form, int32 parameter
        // and int16 shown state. Cut to the parameter and two bytes, which become the state.
        std::vector<uint8_t> bytes = asOlderVersion(archived(source.get()), "MAutomationTrackEvent", 0, 4);
        // Guards the subtraction below, which would wrap around on a shorter buffer.
        ASSERT_GE(bytes.size(), 2u);
        const int16_t state = shown ? 1 : 0;
        // Of the 10 bytes of the lane's own fields 6 remain: the 4 of the parameter and the first
        // 2 of the float. Those 2 are overwritten here with the shown state.
        std::memcpy(bytes.data() + bytes.size() - 2, &state, 2);
        IPtr<MAutomationTrackEvent> read = readBack<MAutomationTrackEvent, MTrackEvent>(bytes, "MAutomationTrackEvent");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getParameter(), 7);
        EXPECT_EQ(read->isShown(), shown);
        EXPECT_EQ(pointsOf(read.get()), (Points{{1.0, 0.5f}, {2.0, 0.25f}}));

        // The previous attribute form: the track event's form, "Parameter" and "Shown" while
        // shown.
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        // The qualified call stores the base class's part only, so the attributes hold nothing of
        // the lane's current form until the older names are added by hand.
        ASSERT_TRUE(source->MTrackEvent::store(*stored));
        stored->setInt("Parameter", 7);
        // In this form a missing "Shown" means not shown, so nothing is written for false.
        if (shown)
            stored->setInt("Shown", 1);
        IPtr<MAutomationTrackEvent> restored = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
        ASSERT_TRUE(restored->restore(*stored));
        EXPECT_EQ(restored->getParameter(), 7);
        EXPECT_EQ(restored->isShown(), shown);
        EXPECT_EQ(pointsOf(restored.get()), (Points{{1.0, 0.5f}, {2.0, 0.25f}}));
    }
}

TEST(MAutomationTrackEvent, LoadingCollapsesDuplicatePointsAndRepairsValuesThatAreNoNumber)
{
    // A duplicate must be close in both time and value. 1.0 with 0.500001 and 1.0005 with 0.5 fold
    // into the first point, but 1.5005 stays because 0.71 differs from 0.7. NaN and infinity
    // become 1, and those two points both stay since they lie a whole unit apart.
    IPtr<MAutomationTrackEvent> source = laneWith({{1.0, 0.5f},
                                                   {1.0, 0.500001f},
                                                   {1.0005, 0.5f},
                                                   {1.5, 0.7f},
                                                   {1.5005, 0.71f},
                                                   {2.0, std::numeric_limits<float>::quiet_NaN()},
                                                   {3.0, std::numeric_limits<float>::infinity()}});
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(source->store(*stored));
    IPtr<MAutomationTrackEvent> read = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
    ASSERT_TRUE(read->restore(*stored));
    EXPECT_EQ(pointsOf(read.get()), (Points{{1.0, 0.5f}, {1.5, 0.7f}, {1.5005, 0.71f}, {2.0, 1.0f}, {3.0, 1.0f}}));
    IPtr<MAutomationTrackEvent> binary =
        readBack<MAutomationTrackEvent, MTrackEvent>(archived(source.get()), "MAutomationTrackEvent");
    ASSERT_TRUE(binary);
    // Both stored forms must clean up alike, so the binary result is held against the attribute
    // result.
    EXPECT_EQ(pointsOf(binary.get()), pointsOf(read.get()));
}

// A damaged stored value plays within the normalized range in every form a lane is read from,
// the oldest binary ones (which keep their duplicate points) too: no number becomes 1, a value
// outside 0 to 1 the nearer end.
TEST(MAutomationTrackEvent, EveryStoredFormLimitsValuesThatAreNoNumberOrOutsideTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The negative infinity counts as no number and so becomes 1, not the nearer end 0 that -2
    // gets. The two equal points at 6.0 tell the forms that fold duplicates from those that keep
    // them.
    IPtr<MAutomationTrackEvent> source =
        laneWith({{1.0, 0.5f}, {2.0, nan}, {3.0, 7.5f}, {4.0, -2.0f}, {5.0, -inf}, {6.0, 1.0f}, {6.0, 1.0f}});
    const std::vector<uint8_t> bytes = archived(source.get());
    // The previous binary form: version 0 with the int32 parameter and int16 shown state.
    std::vector<uint8_t> previous = asOlderVersion(bytes, "MAutomationTrackEvent", 0, 4);
    // Without this the leftover bytes of the float would be read as the shown state.
    std::memset(previous.data() + previous.size() - 2, 0, 2);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(source->store(*stored));
    IPtr<MAutomationTrackEvent> restored = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
    ASSERT_TRUE(restored->restore(*stored));
    const Points limited = {{1.0, 0.5f}, {2.0, 1.0f}, {3.0, 1.0f}, {4.0, 0.0f}, {5.0, 1.0f}, {6.0, 1.0f}};
    Points withDuplicate = limited;
    withDuplicate.push_back({6.0, 1.0f});
    const struct
    {
        const char* form;
        IPtr<MAutomationTrackEvent> read;
        Points points;
    } reads[] = {
        {"binary", readBack<MAutomationTrackEvent, MTrackEvent>(bytes, "MAutomationTrackEvent"), limited},
        {"binary version 0",
         readBack<MAutomationTrackEvent, MTrackEvent>(asOlderVersion(bytes, "MAutomationTrackEvent", 0, 10),
                                                      "MAutomationTrackEvent"),
         withDuplicate},
        {"previous binary form", readBack<MAutomationTrackEvent, MTrackEvent>(previous, "MAutomationTrackEvent"),
         withDuplicate},
        {"attributes", restored, limited},
    };
    for (const auto& [form, read, points] : reads) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(read);
        EXPECT_EQ(pointsOf(read.get()), points);
        IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(read->createCurve());
        // The limited points serve for the forms with the duplicate too, as both points at 6.0
        // have the value 1.
        for (const auto& [at, value] : limited) {
            double played = -1.0;
            curve->getValue(at, PAutomationCurve::kSendAll, played);
            EXPECT_DOUBLE_EQ(played, double(value)) << at;
        }
    }
}

// A curve end that lies on top of the point before it, or a point that starts the curve again
// right after a curve end, is no duplicate: loading keeps both, and with them the stretch
// without a value after the curve end, in both forms.
TEST(MAutomationTrackEvent, LoadingKeepsACurveEndOnTopOfItsNeighbour)
{
    struct Case
    {
        int32_t curveEndAt;
        bool valueAfter;
    };
    // With the second point as curve end, dropping it would let a line run from 1.0 to 3.0 and
    // give 2.0 a value it must not have. With the first as curve end, dropping the second would
    // take away the value 2.0 must have.
    const Case cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curveEndAt);
        IPtr<MAutomationTrackEvent> source = laneWith({{1.0, 0.5f}, {1.0005, 0.5f}, {3.0, 0.7f}});
        static_cast<MParamEvent*>(source->getListNode()->eventAt(c.curveEndAt))->setCurveEndDirect(true);
        const Points expected = pointsOf(source.get());
        IPtr<MAutomationTrackEvent> binary =
            readBack<MAutomationTrackEvent, MTrackEvent>(archived(source.get()), "MAutomationTrackEvent");
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(source->store(*stored));
        IPtr<MAutomationTrackEvent> restored = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
        ASSERT_TRUE(restored->restore(*stored));
        const std::pair<const char*, IPtr<MAutomationTrackEvent>> reads[] = {{"attributes", restored},
                                                                              {"binary", binary}};
        for (const auto& [form, read] : reads) {
            SCOPED_TRACE(form);
            ASSERT_TRUE(read);
            EXPECT_EQ(pointsOf(read.get()), expected);
            float value = 0.0f;
            // The points compared above carry only start and value, so this query is what shows
            // that the curve end itself was kept.
            EXPECT_EQ(read->getValueAt(2.0, value), c.valueAfter);
        }
    }
}

// A stored point whose start is no finite number has no place on the lane: every form drops it
// on loading, and the curve playback reads keeps to the other points.
TEST(MAutomationTrackEvent, LoadingDropsPointsWhoseStartIsNoNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    IPtr<MAutomationTrackEvent> source = laneWith({{1.0, 0.5f}, {2.0, 0.25f}});
    IPtr<MAutomationTrackEvent> marked = laneWith({{1.0, 0.5f}, {2.0, 0.25f}});
    // The writer refuses such points: their records are made with marks put in place by the damage.
    const double marks[] = {7001.5, 7002.5, 7003.5};
    const double bad[] = {nan, inf, -inf};
    for (int32_t i = 0; i < 3; ++i) {
        source->getListNode()->addEvent(new MParamEvent(bad[i], 0.75f, false));
        marked->getListNode()->addEvent(new MParamEvent(marks[i], 0.75f, false));
    }
    // The list itself accepts starts that are not finite, so any dropping seen below happens on
    // the way through storage.
    ASSERT_EQ(source->getListNode()->countEvents(), 5);
    std::vector<uint8_t> bytes = archived(marked.get());
    // Each mark is a different number, so each replacement hits its own point and all three bad
    // starts end up in one record.
    for (int32_t i = 0; i < 3; ++i)
        bytes = withMarkAs(bytes, marks[i], bad[i]);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(source->store(*stored));
    IPtr<MAutomationTrackEvent> restored = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
    ASSERT_TRUE(restored->restore(*stored));
    const std::pair<const char*, IPtr<MAutomationTrackEvent>> reads[] = {
        {"binary", readBack<MAutomationTrackEvent, MTrackEvent>(bytes, "MAutomationTrackEvent")},
        {"binary version 0", readBack<MAutomationTrackEvent, MTrackEvent>(
                                 asOlderVersion(bytes, "MAutomationTrackEvent", 0, 10), "MAutomationTrackEvent")},
        {"attributes", restored},
    };
    for (const auto& [form, read] : reads) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(read);
        EXPECT_EQ(pointsOf(read.get()), (Points{{1.0, 0.5f}, {2.0, 0.25f}}));
        IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(read->createCurve());
        for (const double at : {0.0, 1.5, 5.0}) {
            // Starting from NaN makes the check fail also when the curve writes no value.
            double value = nan;
            curve->getValue(at, PAutomationCurve::kSendAll, value);
            EXPECT_TRUE(std::isfinite(value)) << at;
        }
        double value = nan;
        // Past the end the last real point holds, 0.25. A dropped point that still took part would
        // bring in its 0.75.
        curve->getValue(5.0, PAutomationCurve::kSendAll, value);
        EXPECT_DOUBLE_EQ(value, 0.25);
    }
}

} // namespace
} // namespace vorn
