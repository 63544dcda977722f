// Tests of signature edits while the transport plays: the engine's blocks read whole signature
// maps without allocating while the GUI thread edits, and the GUI thread reads its edits at once.
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tests/transportfixture.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstprocesscontext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vorn {
namespace {

using Context = Vst::ProcessContext;

constexpr double kRate = 48000.0;
constexpr double kInverse = 1.0 / kRate;
// 4 s at 120 BPM: tick 3840, the start of bar 2 in 4/4.
constexpr int64_t kBlockStart = 4 * 48000;

struct SignatureWhilePlaying : testing::TransportFixture
{
    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    }
    // The bar information another thread reads at the position.
    BarInfo readElsewhere(double ticks)
    {
        BarInfo info;
        std::thread([&] { signature->barInfo(ticks, info); }).join();
        return info;
    }

    IPtr<MTempoTrackEvent> tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
    IPtr<MSignatureTrackEvent> signature = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(4, 4));
};

// The blocks' view of tick 3840 under each map the edits pass through: 4/4 (bar 2 at quarter
// 8), 3/4 (bar 2 at quarter 6), 3/4 then 7/8 from bar 2 (quarter 6), 4/4 then 7/8 from bar 2
// (quarter 8), and the last, 5/4 (bar 1 at quarter 5). A block that mixed two maps shows none.
bool isWholeMap(const Context& c)
{
    struct Bar
    {
        int32_t numerator;
        int32_t denominator;
        double quarter;
    };
    const Bar whole[] = {{4, 4, 8.0}, {3, 4, 6.0}, {7, 8, 6.0}, {7, 8, 8.0}, {5, 4, 5.0}};
    for (const Bar& bar : whole)
        if (c.timeSigNumerator == bar.numerator && c.timeSigDenominator == bar.denominator &&
            c.barPositionMusic == bar.quarter)
            return (c.state & Context::kTimeSigValid) != 0;
    return false;
}

TEST_F(SignatureWhilePlaying, BlocksReadWholeMapsWithoutAllocatingWhileTheSignaturesAreEdited)
{
    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> mixed{0};
    std::atomic<int64_t> fiveFour{0};
    testing::RealtimeAllocationGuard::reset();
    std::thread engine([&] {
        VstProcessContext context;
        testing::RealtimeAllocationGuard realtime;
        while (!done.load()) {
            if (!context.update(kRate, kInverse, true, 0, kBlockStart) || !isWholeMap(context.get()))
                mixed.fetch_add(1);
            else if (context.get().timeSigNumerator == 5)
                fiveFour.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();
    constexpr int32_t kRounds = 1000;
    for (int32_t i = 0; i < kRounds; ++i) {
        signature->setSignature(0.0, 3, 4);
        signature->setSignature(2880.0, 7, 8);
        ASSERT_EQ(signature->signatures().size(), 2u);
        signature->setSignature(0.0, 4, 4);
        // The 7/8 event goes and is freed while the blocks may still hold the map that has it.
        MTimeSignatureEvent* added = signature->signatures().back();
        ASSERT_TRUE(signature->getSignatureNode()->removeEvent(added));
        added->release();
        // The GUI thread's next read sees the removal.
        ASSERT_EQ(signature->getBarIndex(3840), 2);
    }
    signature->setSignature(0.0, 5, 4);
    // The last edit reaches the blocks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fiveFour.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    done.store(true);
    engine.join();
    EXPECT_GT(fiveFour.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

TEST_F(SignatureWhilePlaying, TheGuiThreadReadsAChangeAtOnceAndPublishesItForTheOtherThreads)
{
    MTimeSignatureEvent* first = signature->signatures().front();
    // A direct change, announced to no one.
    first->putSignature(3, 4);
    EXPECT_EQ(readElsewhere(3840.0).numerator, 4);
    BarInfo info;
    ASSERT_TRUE(signature->barInfo(3840.0, info));
    EXPECT_EQ(info.numerator, 3);
    EXPECT_EQ(info.barStart, 2880);
    const BarInfo elsewhere = readElsewhere(3840.0);
    EXPECT_EQ(elsewhere.numerator, 3);
    EXPECT_EQ(elsewhere.barStart, 2880);
    // A signature added through the track reaches the other threads without another read.
    signature->setSignature(2880.0, 7, 8);
    EXPECT_EQ(readElsewhere(3840.0).numerator, 7);
    EXPECT_EQ(readElsewhere(3840.0).barEnd, 2880 + 1680);
}

} // namespace
} // namespace vorn
