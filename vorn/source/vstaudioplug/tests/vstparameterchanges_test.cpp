// Tests of a parameter's value queue within one call: a full queue keeps its first points and
// the latest one, points are kept in the order added (equal offsets too) in single precision,
// and a point outside the count is refused.
#include "vstaudioplug/vstparameterchanges.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

// Points at offsets 0 to 16 with value offset/16: every one is taken, the first seven stay and
// the last point in use is the latest.
TEST(VstParamValueQueue, AFullQueueKeepsItsFirstSevenPointsAndTheLatest)
{
    VstParameterChanges changes;
    int32_t queueIndex = -1;
    Vst::IParamValueQueue* queue = changes.addParameterData(3, queueIndex);
    ASSERT_NE(queue, nullptr);
    const int32_t capacity = VstParamValueQueue::kMaxPoints;
    ASSERT_EQ(capacity, 8);
    for (int32_t offset = 0; offset <= 16; ++offset) {
        int32_t index = -1;
        ASSERT_EQ(queue->addPoint(offset, offset / 16.0, index), kResultOk) << offset;
        EXPECT_EQ(index, offset < capacity ? offset : capacity - 1) << offset;
    }
    ASSERT_EQ(queue->getPointCount(), capacity);
    for (int32_t i = 0; i < capacity; ++i) {
        const int32_t expected = i < capacity - 1 ? i : 16;
        int32_t offset = -1;
        Vst::ParamValue value = -1.0;
        ASSERT_EQ(queue->getPoint(i, offset, value), kResultOk) << i;
        EXPECT_EQ(offset, expected) << i;
        EXPECT_EQ(value, expected / 16.0) << i;
    }
}

TEST(VstParamValueQueue, PointsAtEqualOffsetsStayApartAndReadBackInSinglePrecision)
{
    VstParameterChanges changes;
    int32_t queueIndex = -1;
    Vst::IParamValueQueue* queue = changes.addParameterData(0, queueIndex);
    ASSERT_NE(queue, nullptr);
    int32_t index = -1;
    ASSERT_EQ(queue->addPoint(5, 0.1, index), kResultOk);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(queue->addPoint(5, 0.3, index), kResultOk);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(queue->getPointCount(), 2);
    const Vst::ParamValue expected[] = {double(0.1f), double(0.3f)};
    for (int32_t i = 0; i < 2; ++i) {
        int32_t offset = -1;
        Vst::ParamValue value = -1.0;
        ASSERT_EQ(queue->getPoint(i, offset, value), kResultOk) << i;
        EXPECT_EQ(offset, 5) << i;
        EXPECT_EQ(value, expected[i]) << i;
    }
}

TEST(VstParamValueQueue, APointOutsideTheCountIsRefusedAndNothingIsWritten)
{
    VstParameterChanges changes;
    int32_t queueIndex = -1;
    Vst::IParamValueQueue* queue = changes.addParameterData(0, queueIndex);
    ASSERT_NE(queue, nullptr);
    int32_t index = -1;
    ASSERT_EQ(queue->addPoint(0, 0.5, index), kResultOk);
    ASSERT_EQ(queue->addPoint(1, 0.75, index), kResultOk);
    for (const int32_t outside : {2, -1, VstParamValueQueue::kMaxPoints}) {
        int32_t offset = -7;
        Vst::ParamValue value = -7.0;
        EXPECT_EQ(queue->getPoint(outside, offset, value), kResultFalse) << outside;
        EXPECT_EQ(offset, -7) << outside;
        EXPECT_EQ(value, -7.0) << outside;
    }
}

} // namespace
} // namespace vorn
