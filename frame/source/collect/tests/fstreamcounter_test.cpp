// Tests of the counting stream: writes counted, seeks from each origin, the size as the largest
// position, reset, copies, and data written through the typed streamer.
#include "collect/fstreamcounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn {
namespace {

// Drives a stream that stores no data and keeps just a position and the largest position reached,
// so writing through it measures how much room the output takes. Writes and seeks move the
// position, a read gives 0 bytes, and reset sets both numbers back to 0. Each test starts with
// fresh counters, as both numbers carry over from call to call.
IPtr<FStreamCounter> counter() { return IPtr<FStreamCounter>::adopt(new FStreamCounter); }

TEST(FStreamCounter, WritesMoveThePositionAndTheSizeKeepsTheLargest)
{
    IPtr<FStreamCounter> stream = counter();
    const char bytes[10] = {};
    EXPECT_EQ(stream->writeRaw(bytes, 10), 10);
    EXPECT_EQ(stream->seek(4, FStreamer::kSeekSet), 4);
    // Back at 4, two more bytes end at 6, short of the 10 reached before, so the size stays 10.
    EXPECT_EQ(stream->writeRaw(bytes, 2), 2);
    EXPECT_EQ(stream->tell(), 6);
    EXPECT_EQ(stream->getSize(), 10);
    char into[4] = {};
    EXPECT_EQ(stream->readRaw(into, 4), 0);
    EXPECT_EQ(stream->writeRaw(bytes, -5), 0) << "a negative count counts nothing";
    EXPECT_EQ(stream->tell(), 6);
}

TEST(FStreamCounter, SeeksFromEachOriginAndRefusesOtherModes)
{
    struct Case
    {
        int64_t offset;
        int32_t mode;
        int64_t position;
        int64_t size;
    };
    // From a stream at position 6 of size 10.
    const Case cases[] = {
        {3, FStreamer::kSeekSet, 3, 10},      {-2, FStreamer::kSeekCurrent, 4, 10}, {4, FStreamer::kSeekEnd, 6, 10},
        {20, FStreamer::kSeekEnd, 0, 10},     {-5, FStreamer::kSeekSet, 0, 10},     {15, FStreamer::kSeekSet, 15, 15},
        {10, FStreamer::kSeekCurrent, 16, 16},
    };
    for (const Case& c : cases) {
        IPtr<FStreamCounter> stream = counter();
        // Two seeks build the state: to 10 for the size, then back to 6. An offset from the end is
        // subtracted, 10 - 4 = 6, and 10 - 20 is held at 0.
        stream->seek(10, FStreamer::kSeekSet);
        stream->seek(6, FStreamer::kSeekSet);
        EXPECT_EQ(stream->seek(c.offset, c.mode), c.position) << c.offset << " " << c.mode;
        EXPECT_EQ(stream->getSize(), c.size) << c.offset << " " << c.mode;
    }
    IPtr<FStreamCounter> stream = counter();
    stream->seek(7, FStreamer::kSeekSet);
    EXPECT_EQ(stream->seek(1, 3), -1);
    EXPECT_EQ(stream->tell(), 7);
}

TEST(FStreamCounter, ResetCopiesAndTypedWrites)
{
    IPtr<FStreamCounter> stream = counter();
    EXPECT_TRUE(stream->writeInt32(7));
    EXPECT_TRUE(stream->writeInt64(8));
    EXPECT_EQ(stream->getSize(), 12);
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(stream->clone());
    auto* counted = static_cast<FStreamCounter*>(copy.get());
    EXPECT_EQ(counted->tell(), 12);
    EXPECT_EQ(counted->getSize(), 12);
    stream->reset();
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_EQ(stream->getSize(), 0);
    stream->seek(std::numeric_limits<int64_t>::max(), FStreamer::kSeekSet);
    // The bytes are not looked at, so null is accepted. Adding 100 here would overflow int64_t, so
    // the position is held instead.
    EXPECT_EQ(stream->writeRaw(nullptr, 100), 100);
    EXPECT_EQ(stream->tell(), std::numeric_limits<int64_t>::max()) << "held at the largest position";
}

} // namespace
} // namespace vorn
