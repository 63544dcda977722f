// Tests of the unchangeable signature map copy and of its hand-over slot.
#include "tempobeat/tsignaturemap.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vorn {
namespace {

using Signature = TSignatureMap::Signature;

// 4/4 for bars 0 and 1 (ticks 0 to 3840), 3/8 for bars 2 to 4 (to 6000), then 6/8.
TSignatureMap threeSignatures() { return TSignatureMap({{0, 4, 4}, {2, 3, 8}, {5, 6, 8}}); }

TEST(TSignatureMap, EachSignatureStartsWhereTheBarsBeforeItEnd)
{
    const TSignatureMap map = threeSignatures();
    const std::vector<Signature>& signatures = map.getSignatures();
    ASSERT_EQ(signatures.size(), 3u);
    EXPECT_EQ(signatures[0].start, 0);
    EXPECT_EQ(signatures[1].start, 2 * 1920);
    EXPECT_EQ(signatures[2].start, 2 * 1920 + 3 * 720);
    // Bars beyond the tick range leave no room for a next signature.
    const TSignatureMap far({{0, 4, 4}, {int64_t(1) << 60, 3, 4}});
    EXPECT_EQ(far.getSignatures()[1].start, TSignatureMap::kNoNextSignature);
    // So do bars further apart than the bar range holds.
    const TSignatureMap apart({{-1, 4, 4}, {std::numeric_limits<int64_t>::max(), 3, 4}});
    EXPECT_EQ(apart.getSignatures()[1].start, TSignatureMap::kNoNextSignature);
}

TEST(TSignatureMap, BarsAndBeatsComeFromTheSignatureThatRulesThePosition)
{
    const TSignatureMap map = threeSignatures();
    struct Case
    {
        double ticks;
        int32_t signature;
        int64_t barIndex;
        int64_t barStart;
        int32_t beatIndex;
        double ticksInBeat;
        int16_t numerator;
    };
    const Case cases[] = {
        {0.0, 0, 0, 0, 0, 0.0, 4},
        {2400.5, 0, 1, 1920, 1, 0.5, 4},
        {3840.0, 1, 2, 3840, 0, 0.0, 3},
        {3840.0 + 720.0 + 500.0, 1, 3, 4560, 2, 20.0, 3},
        {6000.0 + 1440.0 + 250.0, 2, 6, 7440, 1, 10.0, 6},
        {-100.0, 0, -1, -1920, 3, 380.0, 4},
    };
    // One record for every position: each answer fills all of it, whatever the one before left.
    BarInfo info;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        ASSERT_EQ(map.findBar(c.ticks, info), c.signature);
        EXPECT_EQ(info.barIndex, c.barIndex);
        EXPECT_EQ(info.barStart, c.barStart);
        EXPECT_EQ(info.beatIndex, c.beatIndex);
        EXPECT_DOUBLE_EQ(info.ticksInBeat, c.ticksInBeat);
        EXPECT_EQ(info.numerator, c.numerator);
        // The bar that lies before a signature is its full length from its start.
        EXPECT_EQ(info.signatureStart, c.ticks < 0.0 ? 0 : map.getSignatures()[size_t(c.signature)].start);
        // Before 0 the first signature is the next one.
        const size_t next = size_t(c.signature) + 1;
        EXPECT_EQ(info.nextSignatureStart, c.ticks < 0.0                       ? 0
                                           : next < map.getSignatures().size() ? map.getSignatures()[next].start
                                                                               : TSignatureMap::kNoNextSignature);
    }
    EXPECT_EQ(map.barToTicks(3, 2, 20.0), 3840.0 + 720.0 + 480.0 + 20.0);
    EXPECT_EQ(map.barToTicks(7, 0, 0.0), 6000.0 + 2 * 1440.0);
    EXPECT_EQ(map.snapToBar(5000, TSignatureMap::kSnapNearest, 0), 4560 + 720);
    EXPECT_EQ(map.snapToBar(5000, TSignatureMap::kSnapBackward, 0), 4560);
    BarInfo untouched;
    untouched.barIndex = 99;
    EXPECT_EQ(TSignatureMap({}).findBar(0.0, untouched), -1);
    EXPECT_EQ(untouched.barIndex, 99);
    EXPECT_EQ(map.findBar(1.0e19, untouched), -1);
}

// Before 0 a fraction of a tick lies inside its beat as after 0: the bar, beat and ticks of a
// position give it back, and the bar holds it (the bar before 0 ends at 0).
TEST(TSignatureMap, APositionBeforeZeroWithAFractionComesBackFromItsBarAndBeat)
{
    struct Case
    {
        double ticks;
        int64_t barIndex;
        int32_t beatIndex;
        double ticksInBeat;
    };
    const Case cases[] = {
        {-0.5, -1, 3, 479.5}, {-100.25, -1, 3, 379.75}, {-1919.75, -1, 0, 0.25},
        {-1920.25, -2, 3, 479.75}, {-3840.5, -3, 3, 479.5}, {-100.0, -1, 3, 380.0},
    };
    const TSignatureMap map = threeSignatures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        BarInfo info;
        ASSERT_EQ(map.findBar(c.ticks, info), 0);
        EXPECT_EQ(info.barIndex, c.barIndex);
        EXPECT_EQ(info.beatIndex, c.beatIndex);
        EXPECT_DOUBLE_EQ(info.ticksInBeat, c.ticksInBeat);
        EXPECT_LE(double(info.barStart), c.ticks);
        EXPECT_LT(c.ticks, double(info.barEnd));
        EXPECT_DOUBLE_EQ(map.barToTicks(info.barIndex, info.beatIndex, info.ticksInBeat), c.ticks);
    }
}

TEST(TSignatureMap, SnappingInTheLastBarOfTheTickRangeStaysOnTheLastBarLine)
{
    // The bar line after the last whole bar lies beyond the 64-bit tick range.
    const int64_t last = std::numeric_limits<int64_t>::max();
    const TSignatureMap common({{0, 4, 4}});
    const TSignatureMap wide({{0, 32767, 1}});
    const int64_t commonLine = last - last % 1920;
    const int64_t wideLine = last - last % (int64_t(32767) * 1920);
    struct Case
    {
        const TSignatureMap& map;
        int64_t position;
        int32_t mode;
        int32_t tolerance;
        int64_t expected;
    };
    const Case cases[] = {
        {common, last, TSignatureMap::kSnapForward, 0, commonLine},
        {common, commonLine + 1, TSignatureMap::kSnapForward, 0, commonLine},
        {common, last, TSignatureMap::kSnapNearest, 0, commonLine},
        {common, last, TSignatureMap::kSnapBackward, 0, commonLine},
        {wide, last, TSignatureMap::kSnapNearest, 0, wideLine},
        {wide, last, TSignatureMap::kSnapForward, 0, wideLine},
        // Bar lines inside the range are still the answers.
        {common, commonLine + 1, TSignatureMap::kSnapForward, 10, commonLine},
        {common, commonLine - 1, TSignatureMap::kSnapForward, 0, commonLine},
        {common, commonLine - 1900, TSignatureMap::kSnapNearest, 0, commonLine - 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " mode " << c.mode);
        EXPECT_EQ(c.map.snapToBar(c.position, c.mode, c.tolerance), c.expected);
    }
}

TEST(TSignatureMapSlot, AReaderKeepsItsMapAcrossAPublicationAndTheNextReaderSeesTheNewOne)
{
    TSignatureMapSlot slot;
    slot.publish(std::vector<Signature>{{0, 4, 4}});
    TSignatureMapSlot::Reader held(slot);
    slot.publish(std::vector<Signature>{{0, 7, 8}});
    EXPECT_EQ(held->getSignatures().front().numerator, 4);
    EXPECT_EQ(held->getGeneration(), 1u);
    TSignatureMapSlot::Reader next(slot);
    EXPECT_EQ(next->getSignatures().front().numerator, 7);
    EXPECT_EQ(next->getGeneration(), 2u);
}

} // namespace
} // namespace vorn
