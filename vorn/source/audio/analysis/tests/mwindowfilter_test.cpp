// Tests of the analysis window and the running mean.
#include "audio/analysis/mwindowfilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Checks the window shapes against values worked out for length five, the rebuild and in-place use
// of apply, and the running mean with and without decay. The expected numbers follow from a few
// pushes that can be traced by hand. Slots are read as well as means, because removal and resizing
// also move or replace the stored values.
TEST(MWindowFilter, WindowsOfLengthFiveHaveTheirTextbookValues)
{
    struct Case { int32_t type; std::vector<double> values; };
    const Case cases[] = {
        {MWindowFilter::kRectangular, {1, 1, 1, 1, 1}},
        {MWindowFilter::kHamming, {0.08, 0.54, 1.0, 0.54, 0.08}},
        {MWindowFilter::kHann, {0, 0.5, 1, 0.5, 0}},
        {MWindowFilter::kBartlett, {0, 0.5, 1, 0.5, 0}},
        {MWindowFilter::kBlackman, {0.0, 0.34, 1.0, 0.34, 0.0}},
        {MWindowFilter::kBlackmanHarris, {0.00006, 0.21747, 1.0, 0.21747, 0.00006}},
    };
    // At index 1 of five the angle is a quarter turn, so its cosine is 0 and that of twice the
    // angle is -1: Blackman gives 0.42 - 0.08 = 0.34.
    for (const Case& c : cases) {
        auto window = IPtr<MWindowFilter>::adopt(new MWindowFilter(c.type, 5));
        ASSERT_EQ(window->getSize(), 5);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(window->getCoefficients()[i], c.values[i], 1e-5) << c.type << " at " << i;
    }
}

TEST(MWindowFilter, ApplyRebuildsForANewLengthAndWorksInPlace)
{
    auto window = IPtr<MWindowFilter>::adopt(new MWindowFilter);
    EXPECT_EQ(window->getSize(), 2048);
    EXPECT_EQ(window->getWindowType(), MWindowFilter::kHamming);
    std::vector<float> block(5, 2.0f);
    ASSERT_TRUE(window->apply(block.data(), block.data(), 5));
    EXPECT_EQ(window->getSize(), 5);
    // The Hamming edge 0.08 times 2 is 0.16, and the centre weight 1 leaves 2 as it was.
    EXPECT_NEAR(block[0], 0.16f, 1e-6f);
    EXPECT_NEAR(block[2], 2.0f, 1e-6f);
    EXPECT_FALSE(window->setWindowType(MWindowFilter::kHamming));
    EXPECT_TRUE(window->setWindowType(MWindowFilter::kHann));
    // Changing the type rebuilds at once for the current length, without waiting for the next
    // apply.
    EXPECT_EQ(window->getCoefficients()[0], 0.0);
    EXPECT_FALSE(window->apply(block.data(), block.data(), 0));
    auto copy = IPtr<MWindowFilter>::adopt(static_cast<MWindowFilter*>(window->clone()));
    EXPECT_EQ(copy->getWindowType(), MWindowFilter::kHann);
    EXPECT_NE(copy->getCoefficients(), window->getCoefficients());
}

TEST(meanBuffer, PlainModeKeepsAMovingSum)
{
    auto buffer = IPtr<meanBuffer>::adopt(new meanBuffer(3, 0.0f));
    EXPECT_EQ(buffer->mean(), 0.0f);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
        buffer->push(x);
    // The fourth push takes the 1 out of slot 0 and puts 4 there: (4 + 2 + 3) / 3 = 3.
    EXPECT_EQ(buffer->mean(), 3.0f);
    EXPECT_EQ(buffer->valueAt(0), 4.0f);
    EXPECT_EQ(buffer->valueAt(3), -1.0f);
    auto filling = IPtr<meanBuffer>::adopt(new meanBuffer(4, 0.0f));
    for (float x : {1.0f, 2.0f, 3.0f})
        filling->push(x);
    // Dropping the 1 moves 2 and 3 down a slot and the write position with them, so the next push
    // lands in slot 2.
    filling->removeOldest(1);
    EXPECT_EQ(filling->getCount(), 2u);
    EXPECT_EQ(filling->mean(), 2.5f);
    EXPECT_EQ(filling->valueAt(0), 2.0f);
    filling->push(10.0f);
    EXPECT_EQ(filling->valueAt(2), 10.0f);
    filling->fill(5.0f, 9);
    // A fill of 9 is cut to the capacity of 4.
    EXPECT_EQ(filling->getCount(), 4u);
    EXPECT_EQ(filling->mean(), 5.0f);
    filling->setLength(0);
    EXPECT_EQ(filling->getCapacity(), 1u);
    EXPECT_EQ(filling->mean(), 5.0f);
}

TEST(meanBuffer, DecayModeWeighsRecentValuesMore)
{
    auto buffer = IPtr<meanBuffer>::adopt(new meanBuffer(3, 0.5f));
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
        buffer->push(x);
    EXPECT_FLOAT_EQ(buffer->getSum(), 5.625f);
    // The weights of three held values are 1 + 0.5 + 0.25 = 1.75; the fourth push replaces a value
    // and adds no weight.
    EXPECT_FLOAT_EQ(buffer->getWeightSum(), 1.75f);
    EXPECT_NEAR(buffer->mean(), 3.214f, 1e-3f);
    const float before = buffer->mean();
    buffer->setLength(3);
    // Even an unchanged length replaces the stored values with the mean.
    EXPECT_EQ(buffer->valueAt(0), before);
    EXPECT_FLOAT_EQ(buffer->getWeightSum(), 1.75f);
    EXPECT_NE(buffer->mean(), before);
    buffer->removeOldest(1);
    EXPECT_EQ(buffer->getCapacity(), 3u);
    EXPECT_EQ(buffer->getCount(), 2u);
    auto copy = IPtr<meanBuffer>::adopt(static_cast<meanBuffer*>(buffer->clone()));
    EXPECT_EQ(copy->mean(), buffer->mean());
}

} // namespace
} // namespace vorn
