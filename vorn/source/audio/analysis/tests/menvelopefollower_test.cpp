// Tests of the envelope followers and the running median.
#include "audio/analysis/menvelopefollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace vorn {
namespace {

// Checks the envelope followers' coefficients and levels, then the running median's window,
// ordering and output buffer. The follower tests set coefficients and envelope directly, so that
// single steps have results that can be worked out by hand. The median tests feed short blocks and
// read the scaled medians back by position, including a NaN in the window, removal from the front,
// a wrap and a zero-sized object.
template <class T>
IPtr<T> made()
{
    return IPtr<T>::adopt(new T);
}

TEST(MEnvelopeFollower, TimesGiveTheNinetyNinePercentCoefficients)
{
    auto follower = made<MAbsEnvelopeFollower>();
    follower->setTimes(100, 1000);
    // The coefficient for 100 steps is 0.01 to the power 1/100, about 0.9550: multiplied in 100
    // times it leaves 1 percent of the starting distance.
    EXPECT_NEAR(follower->attackCoefficient, std::pow(0.01, 0.01), 1e-6);
    EXPECT_NEAR(follower->releaseCoefficient, std::pow(0.01, 0.001), 1e-6);
    EXPECT_NEAR(follower->attackCoefficient, 0.9550f, 1e-4f);
    EXPECT_TRUE(follower->isTypeOf("MEnvelopeFollower"));
    EXPECT_TRUE(follower->isA("MAbsEnvelopeFollower"));
}

TEST(MEnvelopeFollower, AbsoluteAndRmsFollowersTrackTheirLevels)
{
    auto absolute = made<MAbsEnvelopeFollower>();
    absolute->process(0.7f);
    // A new follower, before any times are set, takes on the first level at once.
    EXPECT_EQ(absolute->envelope, 0.7f);
    absolute->envelope = 0.0f;
    // With 0.5 each step goes halfway to the rectified input: 0 to 0.5 for -1, then 0.25 for 0.
    // These are exact in binary, so plain equality holds.
    absolute->attackCoefficient = absolute->releaseCoefficient = 0.5f;
    absolute->process(-1.0f);
    EXPECT_EQ(absolute->envelope, 0.5f);
    absolute->process(0.0f);
    EXPECT_EQ(absolute->envelope, 0.25f);
    auto copy = IPtr<MAbsEnvelopeFollower>::adopt(static_cast<MAbsEnvelopeFollower*>(absolute->clone()));
    EXPECT_EQ(copy->envelope, 0.25f);
    EXPECT_EQ(copy->attackCoefficient, 0.5f);

    auto rms = made<MRmsEnvelopeFollower>();
    rms->setTimes(10, 10);
    float e = 0.0f;
    for (int i = 0; i < 500; ++i)
        e = rms->process(2.0f);
    // The envelope is the mean square without a root, so a steady 2 settles at 4.
    EXPECT_NEAR(e, 4.0f, 1e-4f);
    // Attack and release differ: a fast rise, a slow fall.
    rms->setTimes(2, 2000);
    // Two attack steps give a coefficient of 0.1, so one step rises to about 0.9; 2000 release
    // steps give about 0.998, so the next step loses well under 1 percent.
    rms->envelope = 0.0f;
    rms->process(1.0f);
    const float risen = rms->envelope;
    rms->process(0.0f);
    EXPECT_GT(rms->envelope, 0.99f * risen);
    EXPECT_GT(risen, 0.8f);
}

TEST(MRunningMedian, MediansIncludeTheLeadingZerosOfTheWindow)
{
    MRunningMedian median(7, 32, 2.0f);
    EXPECT_EQ(median.getMedianIndex(), 3);
    const float input[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(median.process(input, 7), 0);
    // Each result is the median times the factor 2. After four inputs the window is 0, 0, 0, 1, 2,
    // 3, 4, whose middle value 1 gives 2; after seven it is 4, giving 8.
    const float expected[7] = {0, 0, 0, 2, 4, 6, 8};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(median.getOutput()[i], expected[i]) << i;
    EXPECT_EQ(median.getWritePosition(), 7);
    const float spike[3] = {100, 8, 9};
    median.process(spike, 3);
    // The outlier 100 only takes the top place: 2 to 7 with 100 has median 5, hence 10.
    EXPECT_EQ(median.getOutput()[7], 10.0f);
    EXPECT_EQ(median.getOutput()[9], 14.0f);

    MRunningMedian even(4, 8, 1.0f);
    EXPECT_EQ(even.getArrayLength(), 5);
    EXPECT_EQ(even.getMedianIndex(), 2);
    const float four[4] = {4, 1, 3, 2};
    even.process(four, 4);
    // Index 2 of the sorted 1, 2, 3, 4 is the upper middle value, with no averaging; a leading
    // zero among the sorted values would have given 2.
    EXPECT_EQ(even.getOutput()[3], 3.0f);
}

TEST(MRunningMedian, ANotANumberSortsAboveEveryNumberWhereverItStands)
{
    const float nan = std::nanf("");
    const std::vector<float> numbers = {5, -1, 4, 2, 3, 0, 6};
    for (size_t at = 0; at <= numbers.size(); ++at) {
        std::vector<float> values = numbers;
        values.insert(values.begin() + std::ptrdiff_t(at), nan);
        MRunningMedian::sortFloats(values.data(), int32_t(values.size()));
        // The last element is left out because a NaN equals nothing, itself included, and would
        // fail the vector comparison.
        const std::vector<float> ascending(values.begin(), values.end() - 1);
        EXPECT_EQ(ascending, (std::vector<float>{-1, 0, 2, 3, 4, 5, 6})) << "NaN placed at " << at;
        EXPECT_TRUE(std::isnan(values.back())) << "NaN placed at " << at;
    }
    EXPECT_EQ(MRunningMedian::compareFloats(&nan, &nan), 0);

    // The window's median then depends on its values, not on where the NaN entered it.
    for (int32_t at = 0; at < 7; ++at) {
        MRunningMedian median(7, 16, 1.0f);
        float input[7] = {1, 2, 3, 4, 5, 6, 7};
        input[at] = nan;
        median.process(input, 7);
        // The NaN replaces the number at + 1. Without one of 1 to 4 the fourth smallest value is
        // 5; without one of 5 to 7 it stays 4.
        const float expected = at <= 3 ? 5.0f : 4.0f;
        EXPECT_EQ(median.getOutput()[6], expected) << "NaN fed at " << at;
    }
}

TEST(MRunningMedian, ConsumeDropsResultsFromTheFrontAndCanEmptyTheBuffer)
{
    // A window of one value passes its input through, so the outputs show directly which results
    // were dropped.
    MRunningMedian median(1, 16, 1.0f);
    const float input[6] = {1, 2, 3, 4, 5, 6};
    median.process(input, 6);
    median.consume(2);
    EXPECT_EQ(median.getWritePosition(), 4);
    EXPECT_EQ(median.getOutput()[0], 3.0f);
    EXPECT_EQ(median.getOutput()[3], 6.0f);
    EXPECT_EQ(median.getOutput()[4], 0.0f);
    // Asking for more than the 4 results held changes nothing, while exactly 4 empties the buffer.
    median.consume(5);
    EXPECT_EQ(median.getWritePosition(), 4);
    median.consume(4);
    EXPECT_EQ(median.getWritePosition(), 0);
    EXPECT_EQ(median.getOutput()[0], 0.0f);

    MRunningMedian wraps(1, 3, 1.0f);
    // The fourth result no longer fits a buffer of 3 and starts again at the front.
    wraps.process(input, 4);
    EXPECT_EQ(wraps.getWritePosition(), 1);
    EXPECT_EQ(wraps.getOutput()[0], 4.0f);

    MRunningMedian none(0, 0, 1.0f);
    EXPECT_EQ(none.process(input, 6), 0);
    EXPECT_EQ(none.getWritePosition(), 0);
    none.consume(1);
}

} // namespace
} // namespace vorn
