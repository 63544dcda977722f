// Tests of UScale and UZoomValue: step positions and lookups, zoom mapping and change reports.
#include "gui/matrix/uscale.h"

#include "collect/fmessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vorn {
namespace {

// Builds an unzoomed scale with the given steps. Beyond them the scale goes on in default steps,
// which are 20 long unless a test changes that.
IPtr<UScale> stepped(std::initializer_list<int32_t> sizes)
{
    auto scale = IPtr<UScale>::adopt(new UScale(1.0, 0.0, 1.0));
    for (int32_t size : sizes)
        scale->addStep(size);
    return scale;
}

TEST(UScale, PositionsAndLookupsFollowStepsThenDefaultSteps)
{
    auto scale = stepped({10, 20, 30});
    // The three steps end at 10 + 20 + 30 = 60. Index 5 is two default steps further, 60 + 2 * 20
    // = 100, and an index below 0 is held at position 0.
    const struct
    {
        int32_t index;
        int32_t position;
    } positions[] = {{-1, 0}, {0, 0}, {1, 10}, {2, 30}, {3, 60}, {5, 100}};
    for (const auto& p : positions) {
        int32_t out = -1;
        EXPECT_TRUE(scale->getStepPosition(p.index, out));
        EXPECT_EQ(out, p.position) << p.index;
    }
    // A step owns its first position, so 10 already belongs to step 1. Past 60 the default steps
    // count on, as with 85: 3 + (85 - 60) / 20 = 4. The answer is false there, yet the index is
    // still filled in.
    const struct
    {
        int32_t position;
        int32_t index;
        bool inSteps;
    } lookups[] = {{0, 0, true}, {5, 0, true}, {10, 1, true}, {30, 2, true}, {59, 2, true}, {60, 3, false}, {85, 4, false}};
    for (const auto& l : lookups) {
        int32_t index = -1;
        EXPECT_EQ(scale->getStepAt(l.position, index), l.inSteps) << l.position;
        EXPECT_EQ(index, l.index) << l.position;
    }
}

TEST(UScale, ZoomedPositionsAndLookupsScale)
{
    auto scale = IPtr<UScale>::adopt(new UScale(2.0, 0.5, 4.0));
    scale->addStep(10);
    scale->addStep(20);
    scale->addStep(30);
    // Positions and sizes below are the stored ones times the zoom of 2: step 2 starts at (10 +
    // 20) * 2 = 60, and the default step grows from 20 to 40.
    scale->setZoomed(true);
    int32_t out = 0;
    scale->getStepPosition(2, out);
    EXPECT_EQ(out, 60);
    int32_t index = 0;
    EXPECT_TRUE(scale->getStepAt(60, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(scale->getStepSize(1), 40);
    EXPECT_EQ(scale->getDefaultStepSize(), 40);
}

TEST(UScale, RemovingTheFirstStepAndAZeroDefaultSize)
{
    auto scale = stepped({10, 20});
    // removeStep counts from 1, unlike getStepSize, which counts from 0. Removing 1 takes the step
    // of 10 away and leaves the 20 at index 0.
    scale->removeStep(1);
    ASSERT_EQ(scale->countSteps(), 1);
    EXPECT_EQ(scale->getStepSize(0), 20);
    // With default steps of no length there is nothing to divide the rest of the position by, so
    // any position past the last step answers the count of steps, here 1.
    scale->setDefaultStepSize(0);
    int32_t index = -1;
    EXPECT_FALSE(scale->getStepAt(500, index));
    EXPECT_EQ(index, 1);
}

// Positions past the 32-bit range, from far indexes, long steps or a zoom far from 1, are held
// at its ends.
TEST(UScale, PositionsAndSizesBeyondTheIntegerRangeAreHeldAtItsEnds)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    auto plain = stepped({10});
    int32_t out = 0;
    // The true position is 10 + (kMax - 1) * 20, far past the range, and is held at kMax.
    EXPECT_TRUE(plain->getStepPosition(kMax, out));
    EXPECT_EQ(out, kMax);

    auto longSteps = stepped({2000000000, 2000000000, 10});
    // Two steps of 2000000000 add up to 4000000000, more than the 2147483647 that fits.
    EXPECT_TRUE(longSteps->getStepPosition(2, out));
    EXPECT_EQ(out, kMax);
    int32_t index = -1;
    // 2100000000 lies between 2000000000 and 4000000000, hence in step 1. A sum kept in 32 bits
    // would have wrapped and missed it.
    EXPECT_TRUE(longSteps->getStepAt(2100000000, index));
    EXPECT_EQ(index, 1);

    auto near = IPtr<UScale>::adopt(new UScale(0.001, 0.001, 4.0));
    near->addStep(10);
    near->setZoomed(true);
    EXPECT_FALSE(near->getStepAt(kMax, index));
    // Undoing a zoom of 0.001 would multiply kMax by 1000, so the position is held at kMax before
    // the division: 1 + 2147483637 / 20 = 107374182.
    EXPECT_EQ(index, 1 + (kMax - 10) / 20);
    EXPECT_EQ(near->unscale(kMax), kMax);
    // The lower end is the smallest integer, one below -kMax.
    EXPECT_EQ(near->unscale(-kMax), std::numeric_limits<int32_t>::min());

    auto far = IPtr<UScale>::adopt(new UScale(4.0, 1.0, 4.0));
    far->addStep(kMax);
    far->setDefaultStepSize(kMax);
    far->setZoomed(true);
    EXPECT_EQ(far->getStepSize(0), kMax);
    EXPECT_EQ(far->getDefaultStepSize(), kMax);
    EXPECT_TRUE(far->getStepPosition(1, out));
    EXPECT_EQ(out, kMax);
    EXPECT_EQ(far->scale(kMax), kMax);
    // The range check has to come before the conversion, since converting a double that does not
    // fit an integer is undefined in C++.
    EXPECT_EQ(far->scale(1.0e300), kMax);
}

TEST(UZoomValue, PositionMapsQuadraticallyBothWays)
{
    auto value = IPtr<UZoomValue>::adopt(new UZoomValue(0.5, 16));
    // Position 2500 is a quarter of 10000, and the quarter is squared: 0.5 + 15.5 * 0.0625 =
    // 1.46875.
    value->setInt(2500);
    EXPECT_DOUBLE_EQ(value->getZoom(), 1.46875);
    // Moves the position away, so that the 2500 below can only come from setZoom.
    value->setInt(0);
    value->setZoom(1.46875, false);
    EXPECT_EQ(value->getInt(), 2500);
    value->setZoom(40.0, false);
    EXPECT_DOUBLE_EQ(value->getZoom(), 16.0);
    EXPECT_EQ(value->getInt(), 10000);
    // A maximum below the minimum is refused, and the old range stays.
    value->setZoomRange(2.0, 1.0, false);
    EXPECT_DOUBLE_EQ(value->getMaxZoom(), 16.0);
    // The present zoom of 16 is above the new maximum, so it is held at 8, which is again the top
    // position.
    value->setZoomRange(1.0, 8.0, false);
    EXPECT_DOUBLE_EQ(value->getZoom(), 8.0);
    EXPECT_EQ(value->getInt(), 10000);
}

TEST(UZoomValue, ANaNZoomIsIgnored)
{
    auto value = IPtr<UZoomValue>::adopt(new UZoomValue(0.5, 16));
    value->setZoom(4.0, false);
    const int32_t position = value->getInt();
    // A NaN compares false with both ends of a range, so clamping by comparison alone would let it
    // through.
    value->setZoom(std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_DOUBLE_EQ(value->getZoom(), 4.0);
    EXPECT_EQ(value->getInt(), position);

    auto scale = IPtr<UScale>::adopt(new UScale(2.0, 0.5, 4.0));
    scale->addStep(10);
    scale->setZoomed(true);
    scale->setZoom(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(scale->getZoom(), 2.0);
    EXPECT_EQ(scale->getStepSize(0), 20);
    EXPECT_EQ(scale->scale(5), 10);
}

// Records the messages forwarded to it.
class Listener : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        scale = message->getObject("Scale");
        ++count;
        // An answer unlike any the scale gives: notify still returns 1 below, so the listener's
        // own answer is not passed on.
        return 7;
    }
    CmObject* scale = nullptr;
    int32_t count = 0;
};

TEST(UScale, EditMessagesOfTheZoomValueReachTheListener)
{
    auto scale = stepped({});
    FMessage begin("BeginEdit");
    begin.setObject("Value", scale->getZoomValue(), false);
    // With no listener set the message has nowhere to go, and the answer is 0.
    EXPECT_EQ(scale->notify(&begin), 0);
    auto listener = IPtr<Listener>::adopt(new Listener());
    scale->setListener(listener);
    EXPECT_EQ(scale->notify(&begin), 1);
    EXPECT_EQ(listener->count, 1);
    // The forwarded message carries the scale under "Scale", which tells a listener with several
    // scales which one is being edited.
    EXPECT_EQ(listener->scale, scale.get());
    // The name is right but no "Value" is attached, so the scale does not take it for its own zoom
    // value's message and forwards nothing.
    FMessage other("BeginEdit");
    EXPECT_EQ(scale->notify(&other), 0);
    EXPECT_EQ(listener->count, 1);
}

TEST(UScale, EqualityComparesZoomAndSteps)
{
    auto a = stepped({10, 20});
    auto b = stepped({10, 20});
    auto c = stepped({10, 21});
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(c));
    auto copy = IPtr<CmObject>::adopt(a->clone());
    EXPECT_TRUE(a->isEqual(copy));
    // The clone shares the zoom value with the original, so a zoom set through one shows in both.
    EXPECT_EQ(static_cast<UScale*>(copy.get())->getZoomValue(), a->getZoomValue());
}

} // namespace
} // namespace vorn
