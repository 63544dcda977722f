// Tests of a parameter's value queue within one call: a full queue keeps its first points and
// the latest one, points are kept in the order added (equal offsets too) in single precision,
// and a point outside the count is refused. A record holds the queues it was given (at most
// 128), and each added queue is a new one.
#include "vstaudioplug/vstparameterchanges.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

// The first queue of a fresh record, for parameter 3.
class VstParamValueQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int32_t queueIndex = -1;
        queue = changes.addParameterData(3, queueIndex);
        ASSERT_NE(queue, nullptr);
        ASSERT_EQ(queueIndex, 0);
    }
    // The point's offset and value, or kResultFalse with (-7, -7) for none.
    tresult read(int32_t index, int32_t& offset, Vst::ParamValue& value)
    {
        offset = -7;
        value = -7.0;
        return queue->getPoint(index, offset, value);
    }
    VstParameterChanges changes{VstParameterChanges::kMaxQueues};
    Vst::IParamValueQueue* queue = nullptr;
};

// Points at offsets 0 to 16 with value offset/16: every one is taken, the first seven stay and
// the last point in use is the latest.
TEST_F(VstParamValueQueueTest, AFullQueueKeepsItsFirstSevenPointsAndTheLatest)
{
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
        int32_t offset = 0;
        Vst::ParamValue value = 0.0;
        ASSERT_EQ(read(i, offset, value), kResultOk) << i;
        EXPECT_EQ(offset, expected) << i;
        EXPECT_EQ(value, expected / 16.0) << i;
    }
}

// Two points at offset 5 stay two points, each read back as the double of its float; an index
// outside the count reads nothing.
TEST_F(VstParamValueQueueTest, PointsAtEqualOffsetsStayApartInSinglePrecisionAndOthersAreRefused)
{
    const Vst::ParamValue added[] = {0.1, 0.3};
    for (int32_t i = 0; i < 2; ++i) {
        int32_t index = -1;
        ASSERT_EQ(queue->addPoint(5, added[i], index), kResultOk);
        EXPECT_EQ(index, i);
    }
    ASSERT_EQ(queue->getPointCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        int32_t offset = 0;
        Vst::ParamValue value = 0.0;
        ASSERT_EQ(read(i, offset, value), kResultOk) << i;
        EXPECT_EQ(offset, 5) << i;
        EXPECT_EQ(value, double(float(added[i]))) << i;
        EXPECT_NE(value, added[i]) << i;
    }
    for (const int32_t outside : {2, -1, VstParamValueQueue::kMaxPoints}) {
        int32_t offset = 0;
        Vst::ParamValue value = 0.0;
        EXPECT_EQ(read(outside, offset, value), kResultFalse) << outside;
        EXPECT_EQ(offset, -7) << outside;
        EXPECT_EQ(value, -7.0) << outside;
    }
}

// Every add takes the next queue, the same id again too, until the record's queues are used up.
TEST(VstParameterChanges, EachAddTakesANewQueueUpToTheNumberMade)
{
    const struct
    {
        int32_t asked;
        int32_t made;
    } cases[] = {{0, 0}, {-3, 0}, {3, 3}, {128, 128}, {500, 128}};
    for (const auto& c : cases) {
        VstParameterChanges changes(c.asked);
        EXPECT_EQ(changes.getMaxQueues(), c.made) << c.asked;
        for (int32_t i = 0; i < c.made; ++i) {
            int32_t index = -1;
            Vst::IParamValueQueue* queue = changes.addParameterData(7, index);
            ASSERT_NE(queue, nullptr) << c.asked << " " << i;
            EXPECT_EQ(index, i);
            EXPECT_EQ(queue->getParameterId(), 7u);
            EXPECT_EQ(queue->getPointCount(), 0);
        }
        int32_t index = -1;
        EXPECT_EQ(changes.addParameterData(8, index), nullptr) << c.asked;
        ASSERT_EQ(changes.getParameterCount(), c.made);
        if (c.made > 1) {
            EXPECT_NE(changes.getParameterData(0), changes.getParameterData(1));
        }
    }

    // Fewer queues take the ones in use past the new number out of the record.
    VstParameterChanges changes(4);
    int32_t index = -1;
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_NE(changes.addParameterData(Vst::ParamID(i), index), nullptr);
    changes.setMaxQueues(2);
    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    EXPECT_EQ(changes.addParameterData(9, index), nullptr);
    changes.clear();
    EXPECT_NE(changes.addParameterData(9, index), nullptr);
}

} // namespace
} // namespace vorn
