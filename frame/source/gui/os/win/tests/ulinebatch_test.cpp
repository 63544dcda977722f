// Tests of the line batch: merging continuing segments, appending the others, drawing when full.
#include "gui/os/win/ulinebatch.h"

#include "gui/os/win/udrawport.h"
#include "gui/skin/tests/schemetesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Lines given to a batch are held as groups of four coordinates, and nothing reaches the canvas
// until a flush, either called for or set off by the batch filling up. The tests look at both
// sides of that step: the stored segments before it and the pixels after it.
TEST(ULineBatch, ContinuingSegmentsMergeAndOthersAppend)
{
    DrawingCanvas canvas(40, 40);
    UDrawPort port(canvas.view);
    ULineBatch batch(port, 100);
    batch.setPen(UPen(UColor(0xFF0000u)));
    batch.addLine(3, 0, 3, 10);
    batch.addLine(3, 15, 3, 8); // reversed: 8..15, overlapping the first
    EXPECT_EQ(batch.getSegments(), (std::vector<int32_t>{3, 0, 3, 15}));
    batch.addLine(3, 20, 3, 30);
    EXPECT_EQ(batch.countSegments(), 2) << "a gap makes a new segment";
    batch.addLine(0, 5, 9, 5);
    batch.addLine(12, 5, 4, 5);
    EXPECT_EQ(batch.countSegments(), 3);
    // 0..9 and the reversed 4..12 overlap on y = 5, so they are stored as one segment from 0 to
    // 12.
    EXPECT_EQ(std::vector<int32_t>(batch.getSegments().end() - 4, batch.getSegments().end()),
              (std::vector<int32_t>{0, 5, 12, 5}));
    batch.addLine(-5, 5, 20, 5); // covers the last one without an end inside it
    batch.addLine(0, 0, 5, 5);   // diagonal
    batch.addLine(0, 0, 5, 5);
    // The covering line adds one to the three, and the two equal diagonals add one each, since
    // they are not merged: 3 + 1 + 2 = 6.
    EXPECT_EQ(batch.countSegments(), 6);
    batch.flush();
    EXPECT_EQ(batch.countSegments(), 0);
    EXPECT_EQ(canvas.rgb(3, 25), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(3, 12), 0xFF0000u);
    // y = 17 lies in the gap between 15 and 20, so it stays black.
    EXPECT_EQ(canvas.rgb(3, 17), 0u);
}

TEST(ULineBatch, AFullBatchDraws)
{
    DrawingCanvas canvas(250, 10);
    UDrawPort port(canvas.view);
    ULineBatch batch(port, 100);
    batch.setPen(UPen(UColor(0x00FF00u)));
    for (int32_t x = 0; x < 99; ++x)
        batch.addLine(2 * x, 0, 2 * x, 5);
    EXPECT_EQ(batch.countSegments(), 99);
    EXPECT_EQ(canvas.rgb(0, 2), 0u) << "nothing is drawn before the batch is full";
    // The hundredth segment reaches the capacity given above, which draws and empties the batch
    // without a call to flush.
    batch.addLine(198, 0, 198, 5);
    EXPECT_EQ(batch.countSegments(), 0);
    EXPECT_EQ(canvas.rgb(0, 2), 0x00FF00u);
    EXPECT_EQ(canvas.rgb(198, 2), 0x00FF00u);
}

// Drawing between two flushes may change the port's pen: the batch's segments keep its own.
TEST(ULineBatch, EveryFlushDrawsWithTheBatchPen)
{
    DrawingCanvas canvas(20, 20);
    UDrawPort port(canvas.view);
    ULineBatch batch(port, 100);
    batch.setPen(UPen(UColor(0xFF0000u)));
    batch.addLine(2, 0, 2, 10);
    batch.flush();
    port.setPen(UPen(UColor(0x0000FFu)));
    port.moveTo(UPoint(0, 15));
    port.lineTo(UPoint(20, 15));
    batch.addLine(8, 0, 8, 10);
    batch.flush();
    EXPECT_EQ(canvas.rgb(2, 5), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(8, 5), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(10, 15), 0x0000FFu);
}

} // namespace
} // namespace vorn
