// Tests of the capture buffer's folding record: a read gets the record published last, whole,
// also when publications come between the steps of the read, and never allocates; the laps it
// gives count on from the record's lap count.
#include "midi/pcapturefolding.h"

#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vorn {

bool operator==(const PCaptureFolding::Record& a, const PCaptureFolding::Record& b)
{
    return a.folding.cycling == b.folding.cycling && a.folding.left == b.folding.left &&
           a.folding.right == b.folding.right && a.folding.offset == b.folding.offset && a.lapBase == b.lapBase;
}

void PrintTo(const PCaptureFolding::Record& r, std::ostream* out)
{
    *out << "{" << r.folding.cycling << ", " << r.folding.left << ", " << r.folding.right << ", " << r.folding.offset
         << ", " << r.lapBase << "}";
}

namespace {

PCaptureFolding::Record record(double left, int32_t lapBase)
{
    return {TCycleFolding{true, left, left + 4.0, 0.5 * left}, lapBase};
}

TEST(PCaptureFolding, BeforeAnyPublicationTheFoldingIsEmpty)
{
    PCaptureFolding folding;
    EXPECT_EQ(folding.read(), PCaptureFolding::Record{});
}

TEST(PCaptureFolding, AReadBegunBeforeAPublicationGetsTheOldRecordWhole)
{
    PCaptureFolding folding;
    folding.publish(record(1.0, 3));
    const PCaptureFolding::Ticket ticket = folding.beginRead();
    folding.publish(record(2.0, 5));
    const PCaptureFolding::Record old = folding.readAt(ticket);
    EXPECT_TRUE(folding.isWhole(ticket));
    EXPECT_EQ(old, record(1.0, 3));
    EXPECT_EQ(folding.read(), record(2.0, 5));
}

// The second publication writes the slot the read began on: what the read took there is not
// whole, and reading anew gets the newest record.
TEST(PCaptureFolding, AReadWhoseRecordIsWrittenAgainMeanwhileIsNotWhole)
{
    PCaptureFolding folding;
    folding.publish(record(1.0, 3));
    for (const bool takenBefore : {true, false}) {
        SCOPED_TRACE(takenBefore);
        const PCaptureFolding::Ticket ticket = folding.beginRead();
        if (takenBefore)
            folding.readAt(ticket);
        folding.publish(record(2.0, 5));
        folding.publish(record(7.0, 9));
        folding.readAt(ticket);
        EXPECT_FALSE(folding.isWhole(ticket));
        EXPECT_EQ(folding.read(), record(7.0, 9));
    }
}

TEST(PCaptureFolding, AReadAllocatesNothing)
{
    PCaptureFolding folding;
    folding.publish(record(1.0, 3));
    PCaptureFolding::Record read;
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        read = folding.read();
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(read, record(1.0, 3));
}

TEST(PCaptureFolding, TheLapsOfACycleCountOnFromTheLapCount)
{
    const struct
    {
        double engine;
        int32_t lap;
        double position;
    } cases[] = {{2.5, 2, 2.0}, {6.5, 3, 2.0}, {10.5, 4, 2.0}, {0.0, 2, -0.5}};
    // Cycling from 1 s to 5 s, engine time 0.5 s ahead of project time.
    const PCaptureFolding::Record folded{TCycleFolding{true, 1.0, 5.0, 0.5}, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        double position = 0.0;
        EXPECT_EQ(folded.lapAt(c.engine, position), c.lap);
        EXPECT_DOUBLE_EQ(position, c.position);
    }
    double position = 0.0;
    EXPECT_EQ((PCaptureFolding::Record{TCycleFolding{true, 1.0, 5.0, 0.5}, -9}).lapAt(6.5, position), 0)
        << "never below the first lap";
}

} // namespace
} // namespace vorn
