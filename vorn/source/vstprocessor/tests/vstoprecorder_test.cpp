// Tests of VstOpRecorder and VstOpRecorderChild: the ring length from the pre-record time, the
// capture of blocks that wrap around the ring, reads by engine position and through a child, and
// reads on another thread while the blocks run.
#include "vstprocessor/vstoprecorder.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include "audio/primitives/optaudioprimitives.h"

#include "addressspacelimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::TestRoot;

constexpr int32_t kFrames = 4;

// Writes channel c's samples as 1000 c + the engine position of the sample.
class PositionProducer : public VstOperator
{
public:
    explicit PositionProducer(const ASpeakerArrangement& arrangement)
    {
        setOutputArrangement(0, &arrangement);
        setInputBusCount(0);
    }
    bool process() override
    {
        float* const* outputs = getOutputs(0);
        for (int32_t c = 0; c < getOutputChannels(); ++c) {
            for (int32_t i = 0; i < blockFrames_; ++i)
                outputs[c][i] = static_cast<float>(1000 * c + position + i);
        }
        return true;
    }
    int64_t position = 0;
};

// Sets its ring length directly, as the engine device's pre-record time would.
class SmallRecorder : public VstOpRecorder
{
public:
    SmallRecorder() : VstOpRecorder("recorder bus", kVstBusRecorder, true) {}
    void setRingFrames(int32_t frames)
    {
        wantedFrames_ = frames;
        resizeRing();
    }
};

class VstOpRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(256));
        // The blocks run with the process's engine clock stopped: no song position is taken.
        VstProcessTimer::getInstance()->reset();
        clockRate_ = VstProcessTimer::getInstance()->getSampleRate();
        installOptAudioprimitives();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
        root_ = IPtr<TestRoot>::adopt(new TestRoot());
    }
    void TearDown() override
    {
        VstProcessTimer::getInstance()->setSampleRate(clockRate_);
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    // Starts a run of the engine clock at 48 kHz, from the driver position at the project
    // position; the count of the run. The clock's rate is given back after the test.
    static int64_t startClockRun(int64_t driverPosition, int64_t projectPosition)
    {
        VstProcessTimer* clock = VstProcessTimer::getInstance();
        clock->setSampleRate(48000.0);
        clock->setReference(0.0, 0.0);
        clock->advance(0, driverPosition, kFrames);
        clock->setSamplePosition(projectPosition);
        return clock->getRunCount();
    }

    void configure(VstOperator* op, int32_t frames)
    {
        op->setRoot(root_);
        op->setSampleRate(48000.0);
        op->setBlockSize(frames, frames);
        op->setSlotCount(1);
    }

    // A recorder of the speakers with a ring of ringFrames, fed by a producer of positions.
    void build(int32_t channels, int32_t ringFrames)
    {
        ASpeakerArrangement arrangement;
        arrangement.setArrangementType(channels == 6 ? ASpeakerArrangement::k51 : ASpeakerArrangement::kStereo);
        recorder_ = IPtr<SmallRecorder>::adopt(new SmallRecorder());
        recorder_->setArrangements(&arrangement, &arrangement);
        configure(recorder_, kFrames);
        recorder_->setRingFrames(ringFrames);
        producer_ = IPtr<PositionProducer>::adopt(new PositionProducer(arrangement));
        patcher_ = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("out"));
        patcher_->setDestination(recorder_);
        configure(producer_, kFrames);
        configure(patcher_, kFrames);
        for (int32_t i = 0; i < arrangement.countSpeakers(); ++i) {
            int32_t type = arrangement.getSpeakerType(i);
            ASSERT_TRUE(patcher_->connectInput(producer_, 0, type, 0, type));
        }
        producer_->prepareBuffers(pool_);
        patcher_->prepareBuffers(pool_);
        recorder_->prepareBuffers(pool_);
        recorder_->start();
    }

    // One block at the engine position.
    void block(int64_t position)
    {
        root_->setPosition(position);
        producer_->position = position;
        patcher_->refreshRing();
        producer_->process();
        patcher_->process();
        ASSERT_TRUE(recorder_->process());
    }

    IPtr<ABufferPool> pool_;
    IPtr<TestRoot> root_;
    IPtr<SmallRecorder> recorder_;
    IPtr<PositionProducer> producer_;
    IPtr<VstOpOutputPatcher> patcher_;
    double clockRate_ = 0.0;
};

TEST_F(VstOpRecorderTest, RingLengthFollowsThePreRecordTimeWithinItsLimits)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    ASSERT_EQ(VstDeck::getEngineDevice(), deck.get());
    struct Case
    {
        double seconds;
        double held;
    };
    for (Case c : {Case{2.0, 4.0}, Case{100.0, 60.0}, Case{10.0, 10.0}}) {
        deck->setPreRecordSeconds(c.seconds);
        auto recorder = IPtr<VstOpRecorder>::adopt(new VstOpRecorder("recorder bus"));
        recorder->setSampleRate(48000.0);
        recorder->setBlockSize(256, 32);
        recorder->updateRingLength();
        EXPECT_EQ(recorder->getRingFrames(), static_cast<int32_t>((c.held + 0.5) * 48000.0) + 512) << c.seconds;
        EXPECT_FALSE(recorder->hasRing());
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        recorder->setArrangements(&stereo, &stereo);
        EXPECT_TRUE(recorder->hasRing());
        EXPECT_EQ(recorder->getBusType(), kVstBusRecorder);
    }
}

// A ring whose bytes would pass the bound of its count (64 channels at 192 kHz with 60 s of
// pre-record, near 3 GB) is made at the longest length within it, so that the takes still
// record with less kept before their start; the asked length comes back with fewer channels.
// The recorder is disabled, so that no ring is allocated.
TEST_F(VstOpRecorderTest, ARingPastTheBoundOfItsBytesIsShortenedToFitIt)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    deck->setPreRecordSeconds(60.0);
    auto recorder = IPtr<VstOpRecorder>::adopt(new VstOpRecorder("recorder bus"));
    recorder->setEnabled(false);
    recorder->setSampleRate(192000.0);
    recorder->setBlockSize(256, 32);
    ASpeakerArrangement wide;
    for (int32_t i = 0; i < 64; ++i)
        wide.addSpeaker(i + 1);
    ASSERT_EQ(wide.countSpeakers(), 64);
    recorder->setArrangements(&wide, &wide);
    recorder->updateRingLength();
    const int32_t asked = static_cast<int32_t>(60.5 * 192000.0) + 512;
    EXPECT_EQ(recorder->getRingChannels(), 64);
    EXPECT_EQ(recorder->getRingFrames(), INT32_MAX / (64 * 4));
    EXPECT_LT(recorder->getRingFrames(), asked);
    EXPECT_FALSE(recorder->hasRing());
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    recorder->setArrangements(&stereo, &stereo);
    EXPECT_EQ(recorder->getRingFrames(), asked);

    struct Case
    {
        int32_t channels;
        int32_t frames;
        int32_t fitting;
    };
    for (Case c : {Case{64, asked, INT32_MAX / 256}, Case{2, asked, asked}, Case{1, INT32_MAX, INT32_MAX / 4},
                   Case{0, 1000, 1000}})
        EXPECT_EQ(VstOpRecorder::fittingRingFrames(c.channels, c.frames), c.fitting) << c.channels;
}

// A ring the memory cannot supply (a gigabyte, with the address space capped a little above
// what is mapped) leaves the recorder without one and says so, for itself and through a child,
// so that a take can refuse to start; a later resize that gets its ring clears it.
TEST_F(VstOpRecorderTest, ARingTheMemoryCannotSupplyIsToldAsLackingMemory)
{
    testing::runWhereMemoryCanRunOut([this] {
        build(2, 16);
        ASpeakerArrangement left;
        left.addSpeaker(1);
        VstOpBus* child = recorder_->createChildBus("left", &left);
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(child->isTypeOf("VstOpRecorderChild"));
        auto* reader = static_cast<VstOpRecorder*>(child);
        EXPECT_FALSE(recorder_->lacksRingMemory());
        {
            const testing::AddressSpaceLimit limit(uint64_t(64) << 20);
            ASSERT_TRUE(limit.isSet());
            recorder_->setRingFrames(1 << 27);
        }
        EXPECT_FALSE(recorder_->hasRing());
        EXPECT_TRUE(recorder_->lacksRingMemory());
        EXPECT_TRUE(reader->lacksRingMemory());
        recorder_->setRingFrames(16);
        EXPECT_TRUE(recorder_->hasRing());
        EXPECT_FALSE(recorder_->lacksRingMemory());
        EXPECT_FALSE(reader->lacksRingMemory());
        recorder_->setEnabled(false);
        EXPECT_FALSE(recorder_->lacksRingMemory()) << "a disabled recorder has no ring by choice";
    });
}

// A range that reaches past the latest captured position would take its last frames from the
// ring's previous lap: it is refused, however it starts; one that ends on the position is read.
TEST_F(VstOpRecorderTest, AReadReachingPastTheLatestCaptureIsRefused)
{
    build(2, 10);
    for (int64_t position = 0; position < 20; position += kFrames)
        block(position);
    struct Case
    {
        int64_t start;
        int32_t frames;
        bool ok;
    };
    const Case cases[] = {
        {16, 4, true}, {18, 2, true}, {18, 3, false}, {18, 4, false}, {14, 8, false}, {19, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<float> out(2 * 8, -1.0f);
        EXPECT_EQ(recorder_->read(c.start, c.frames, out.data()), c.ok) << c.start << " " << c.frames;
        if (c.ok && c.frames > 0) {
            EXPECT_EQ(out[2 * static_cast<size_t>(c.frames - 1)], static_cast<float>(c.start + c.frames - 1));
        }
    }
}

TEST_F(VstOpRecorderTest, BlocksWrapAroundTheRingAndReadBackInterleaved)
{
    build(2, 10);
    for (int64_t position = 0; position < 20; position += kFrames)
        block(position);
    // Five blocks of 4 into a ring of 10: the last block wrapped; the ring holds 10 .. 19.
    int64_t first = 0;
    int32_t count = 0;
    ASSERT_TRUE(recorder_->getCapturedRange(first, count));
    EXPECT_EQ(first, 20 + 2 * kFrames - 10);
    EXPECT_EQ(count, 10 - 2 * kFrames);
    std::vector<float> out(8, -1.0f);
    ASSERT_TRUE(recorder_->read(16, 4, out.data()));
    EXPECT_EQ(out, (std::vector<float>{16, 1016, 17, 1017, 18, 1018, 19, 1019}));
    ASSERT_TRUE(recorder_->read(10, 4, out.data()));
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[5], 1012.0f);
    EXPECT_FALSE(recorder_->read(9, 4, out.data()));
    EXPECT_FALSE(recorder_->read(21, 4, out.data()));
    EXPECT_EQ(recorder_->getChannelBuffer(1)[3], 1019.0f);
    EXPECT_EQ(recorder_->getChannelBuffer(2), nullptr);
    // One block on, the ring holds 14 .. 23 and writes next at 4: positions 12 and 13 are gone,
    // their places hold 22 and 23.
    block(20);
    EXPECT_FALSE(recorder_->read(12, 4, out.data()));
    ASSERT_TRUE(recorder_->read(14, 4, out.data()));
    EXPECT_EQ(out[0], 14.0f);

    int64_t offset = 0;
    EXPECT_FALSE(recorder_->getSongOffset(offset));

    recorder_->setEnabled(false);
    EXPECT_FALSE(recorder_->hasRing());
    EXPECT_FALSE(recorder_->read(16, 4, out.data()));
    recorder_->setEnabled(true);
    EXPECT_TRUE(recorder_->hasRing());
}

// The offset of a block to the project position comes from the engine clock while it runs.
// While the clock stands the blocks carry the last run's offset for that run alone: a take whose
// start lay in the run finds its frames by it, a take of no run waits for the clock to run, and
// the next run gives its own offset, while the run before keeps its own for a take punched in
// there. Positions that start again drop the carried one.
TEST_F(VstOpRecorderTest, AnOffsetOfARunOfTheClockIsCarriedWhileTheClockStandsForThatRunAlone)
{
    build(2, 40);
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    const int64_t run = startClockRun(1000, 100);
    ASSERT_TRUE(clock->isRunning());
    block(500);
    int64_t offset = 0;
    ASSERT_TRUE(recorder_->getSongOffset(offset));
    EXPECT_EQ(offset, 400);
    ASSERT_TRUE(recorder_->getSongOffset(offset, run));
    EXPECT_EQ(offset, 400);
    EXPECT_FALSE(recorder_->getSongOffset(offset, run + 1));

    clock->reset();
    block(504);
    block(508);
    EXPECT_FALSE(recorder_->getSongOffset(offset)) << "a take of no run waits for the clock to run";
    offset = 0;
    ASSERT_TRUE(recorder_->getSongOffset(offset, run)) << "the stopped run's offset is carried";
    EXPECT_EQ(offset, 400);

    const int64_t next = startClockRun(2000, 12);
    ASSERT_NE(next, run);
    block(512);
    ASSERT_TRUE(recorder_->getSongOffset(offset, next));
    EXPECT_EQ(offset, 500) << "the next run has an offset of its own";
    ASSERT_TRUE(recorder_->getSongOffset(offset, run)) << "the run before keeps its offset";
    EXPECT_EQ(offset, 400);

    clock->reset();
    block(516);
    EXPECT_TRUE(recorder_->getSongOffset(offset, next));
    block(0);
    EXPECT_FALSE(recorder_->getSongOffset(offset, next)) << "the positions started again";
    EXPECT_FALSE(recorder_->getSongOffset(offset, run)) << "the positions started again";
}

// The clock stopped and started again several times before a take punched in an earlier run
// writes its first frames: each of the latest earlier runs keeps its own offset, however many
// later runs came since, up to the bound; a run further back is dropped, and so are they all
// when the positions start again.
TEST_F(VstOpRecorderTest, EachOfTheLatestEarlierRunsOfTheClockKeepsItsOwnOffset)
{
    constexpr int32_t kEarlier = VstOpRecorder::kEarlierRuns;
    build(2, 40);
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    std::vector<int64_t> runs;
    int64_t position = 500;
    for (int32_t i = 0; i <= kEarlier + 1; ++i) {
        runs.push_back(startClockRun(1000 + i, 100 + 10 * i));
        block(position);
        position += kFrames;
        clock->reset();
        block(position);
        position += kFrames;
    }
    const auto offsetOfRun = [&](size_t i) { return 500 + 2 * kFrames * int64_t(i) - (100 + 10 * int64_t(i)); };
    int64_t offset = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const bool kept = runs.size() - 1 - i <= size_t(kEarlier);
        EXPECT_EQ(recorder_->getSongOffset(offset, runs[i]), kept);
        if (kept) {
            EXPECT_EQ(offset, offsetOfRun(i));
        }
    }
    EXPECT_FALSE(recorder_->getSongOffset(offset, runs.back() + 1)) << "a run not yet captured has none";

    block(0);
    for (const int64_t run : runs)
        EXPECT_FALSE(recorder_->getSongOffset(offset, run)) << "the positions started again";
}

// A stop of the clock on another thread may come at any moment of a block's capture: the block
// then gives the offset of the run that was running, or carries it from the block before, never
// an offset of no run, which would leave a take punched in during the run without its start
// once the clock stands. The stop comes after a delay that varies over the capture's length.
TEST_F(VstOpRecorderTest, AStopDuringACaptureKeepsTheOffsetOfTheRunThatRan)
{
    build(2, 40);
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    constexpr int32_t kRounds = 20000;
    constexpr int64_t kProject = 100;
    std::atomic<int32_t> go{-1};
    std::atomic<int32_t> stopped{-1};
    std::thread stopper([&] {
        for (int32_t round = 0; round < kRounds; ++round) {
            while (go.load() < round)
                std::this_thread::yield();
            std::atomic<int32_t> spin{0};
            while (spin.fetch_add(1, std::memory_order_relaxed) < round % 400) {
            }
            clock->reset();
            stopped.store(round);
        }
    });
    int32_t lost = 0;
    int32_t firstLost = -1;
    int64_t position = 0;
    for (int32_t round = 0; round < kRounds; ++round) {
        const int64_t run = startClockRun(1000 + round, kProject);
        block(position);
        go.store(round);
        block(position + kFrames);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (stopped.load() < round && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(stopped.load(), round) << "the stop did not come";
        block(position + 2 * kFrames);
        int64_t offset = 0;
        if (!recorder_->getSongOffset(offset, run)) {
            if (firstLost < 0)
                firstLost = round;
            ++lost;
        } else {
            EXPECT_TRUE(offset == position - kProject || offset == position + kFrames - kProject) << offset;
        }
        position += 3 * kFrames;
    }
    stopper.join();
    EXPECT_EQ(lost, 0) << "runs without their offset, the first in round " << firstLost;
}

// A stop that a unit earlier in the block makes reaches the recorder's capture as the next
// block: the block's offset is tagged with the run the block began in, as its position is.
TEST_F(VstOpRecorderTest, AStopMadeEarlierInTheBlockLeavesTheCaptureTheRunTheBlockBeganIn)
{
    build(2, 40);
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    const int64_t run = startClockRun(1000, 100);
    ASSERT_TRUE(clock->isRunning());
    // The block begins as the root begins one: its clock held, then the stop inside it.
    VstProcessContext::BlockClock began;
    began.timer = clock->readState();
    root_->getProcessContext().holdBlockClock(began);
    root_->setInProcess(true);
    clock->reset();
    block(500);
    root_->setInProcess(false);
    int64_t offset = 0;
    EXPECT_TRUE(recorder_->getSongOffset(offset, run)) << "the block's offset belongs to its run";
    EXPECT_EQ(offset, 400);
}

// Until the ring has come round once after it was emptied, it holds only the blocks captured
// since: the range starts at the first of them and nothing before it reads, on the first start
// and after a resume. Blocks whose positions start again from 0 without a resume (an engine
// restart, here while the range starts at 132) begin the range anew too: the new positions do
// not name the blocks before them.
TEST_F(VstOpRecorderTest, TheRangeOfARingEmptiedMeanwhileStartsAtItsFirstCapture)
{
    build(2, 40);
    struct Case
    {
        int64_t from;
        int64_t to;
        int64_t first;
        bool holdsBlockBefore;
    };
    // Blocks from..to (exclusive) after the ring was emptied: the range reaches back to first;
    // once the ring came round, the two blocks of margin before it still read.
    const Case cases[] = {{100, 112, 100, false}, {112, 164, 132, true}};
    std::vector<float> out(8, -1.0f);
    for (const Case& c : cases) {
        for (int64_t position = c.from; position < c.to; position += kFrames)
            block(position);
        int64_t first = 0;
        int32_t count = 0;
        ASSERT_TRUE(recorder_->getCapturedRange(first, count));
        EXPECT_EQ(first, c.first) << c.to;
        EXPECT_EQ(first + count, c.to) << c.to;
        EXPECT_EQ(recorder_->read(first - kFrames, kFrames, out.data()), c.holdsBlockBefore) << c.to;
        ASSERT_TRUE(recorder_->read(first, kFrames, out.data())) << c.to;
        EXPECT_EQ(out[0], float(first)) << c.to;
    }

    for (const bool resumed : {false, true}) {
        SCOPED_TRACE(resumed ? "resumed" : "restarted");
        if (resumed)
            recorder_->resume();
        block(0);
        block(4);
        int64_t first = -1;
        int32_t count = 0;
        ASSERT_TRUE(recorder_->getCapturedRange(first, count));
        EXPECT_EQ(first, 0);
        EXPECT_EQ(count, 2 * kFrames);
        EXPECT_FALSE(recorder_->read(-kFrames, kFrames, out.data()));
        ASSERT_TRUE(recorder_->read(0, kFrames, out.data()));
        EXPECT_EQ(out, (std::vector<float>{0, 1000, 1, 1001, 2, 1002, 3, 1003}));
    }
}

TEST_F(VstOpRecorderTest, ChildReadsItsSpeakersInParentOrderWithoutARing)
{
    build(6, 16);
    ASpeakerArrangement pair;
    // Right then left: the child reads them in the parent's ascending order.
    pair.addSpeaker(2);
    pair.addSpeaker(1);
    VstOpBus* made = recorder_->createChildBus("front", &pair);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("VstOpRecorderChild"));
    auto* child = static_cast<VstOpRecorderChild*>(made);
    EXPECT_FALSE(child->hasRing());
    configure(child, kFrames);
    recorder_->prepareBuffers(pool_);
    ASSERT_EQ(child->getOutputChannels(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        int32_t p = recorder_->getOutputArrangement(0)->indexOfSpeaker(child->getOutputArrangement(0)->getSpeakerType(i));
        EXPECT_EQ(child->getChannelBuffer(i), recorder_->getChannelBuffer(p)) << i;
    }
    block(0);
    block(4);
    std::vector<float> out(8, -1.0f);
    ASSERT_TRUE(child->read(4, 4, out.data()));
    EXPECT_EQ(out, (std::vector<float>{4, 1004, 5, 1005, 6, 1006, 7, 1007}));
    int64_t first = 0;
    int32_t count = 0;
    EXPECT_TRUE(child->getCapturedRange(first, count));

    auto orphan = IPtr<VstOpRecorderChild>::adopt(new VstOpRecorderChild("orphan"));
    EXPECT_FALSE(orphan->read(0, 4, out.data()));
    EXPECT_FALSE(orphan->getCapturedRange(first, count));
}

TEST_F(VstOpRecorderTest, AReaderOnAnotherThreadGetsTheSamplesOfThePositionsItAsksFor)
{
    // A ring that outlasts the run (no read is ever overtaken) and one that the capture comes
    // round every 16 blocks: a read it overtook must say so rather than give a later lap.
    constexpr int32_t kRunFrames = 400000;
    for (int32_t ringFrames : {1 << 19, 16 * kFrames}) {
        build(2, ringFrames);
        std::atomic<bool> reading{false};
        std::atomic<bool> capturing{true};
        // However the threads are scheduled, the reader reads while the capture goes on: the
        // capture waits when it is more than four laps of the short ring ahead of the newest
        // position the reader has seen, which leaves it room to overtake reads there.
        constexpr int64_t kLead = 64 * kFrames;
        std::atomic<int64_t> seen{0};
        std::thread capture([&] {
            while (!reading)
                std::this_thread::yield();
            for (int64_t position = 0; position < kRunFrames; position += kFrames) {
                block(position);
                while (position - seen.load() > kLead)
                    std::this_thread::yield();
            }
            capturing = false;
        });
        // The newest block the range names must hold its own positions.
        int32_t checked = 0;
        int32_t wrong = 0;
        std::vector<float> out(2 * kFrames);
        reading = true;
        while (capturing) {
            int64_t first = 0;
            int32_t count = 0;
            ASSERT_TRUE(recorder_->getCapturedRange(first, count));
            seen = first + count;
            const int64_t start = first + count - kFrames;
            if (start < 0 || !recorder_->read(start, kFrames, out.data()))
                continue;
            ++checked;
            wrong += out[0] != float(start) || out[2 * kFrames - 1] != float(1000 + start + kFrames - 1);
        }
        capture.join();
        EXPECT_GT(checked, 0) << ringFrames;
        EXPECT_EQ(wrong, 0) << "of " << checked << ", ring " << ringFrames;
    }
}

// A channel that got no pool buffer is left on the scratch buffer, which other operators write:
// what the recorder hands to monitoring for it is silence, not their signal.
TEST_F(VstOpRecorderTest, AChannelLeftOnTheScratchBufferIsHandedOnAsSilence)
{
    auto recorder = IPtr<SmallRecorder>::adopt(new SmallRecorder());
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    recorder->setArrangements(&stereo, &stereo);
    configure(recorder, kFrames);
    recorder->prepareBuffers(nullptr);
    float* scratch = VstProcessRoot::getScratchBuffer();
    ASSERT_EQ(recorder->getOutputs(0)[0], scratch);
    std::fill(scratch, scratch + kFrames, 7.0f);
    for (int32_t i = 0; i < 2; ++i) {
        const float* handed = recorder->getChannelBuffer(i);
        ASSERT_NE(handed, nullptr) << i;
        EXPECT_EQ(std::count(handed, handed + kFrames, 0.0f), kFrames) << i;
    }
    EXPECT_EQ(recorder->getChannelBuffer(2), nullptr);
}

// Both channels left on the scratch buffer sum their sources into it one after the other: the
// ring takes neither channel's signal for the other's, it captures silence for both.
TEST_F(VstOpRecorderTest, ChannelsLeftOnTheScratchBufferAreCapturedAsSilence)
{
    build(2, 40);
    recorder_->prepareBuffers(nullptr);
    ASSERT_EQ(recorder_->getOutputs(0)[0], VstProcessRoot::getScratchBuffer());
    ASSERT_EQ(recorder_->getOutputs(0)[1], VstProcessRoot::getScratchBuffer());
    block(0);
    std::vector<float> out(2 * kFrames, -1.0f);
    ASSERT_TRUE(recorder_->read(0, kFrames, out.data()));
    EXPECT_EQ(out, std::vector<float>(2 * kFrames, 0.0f));
}

// A root whose driver block finds a worker a ring behind, as the test says.
class StallableRoot : public TestRoot
{
public:
    void markStalled() { stalled_.store(true); }
};

// A recorder in a unit under a running root of 4-frame blocks, its ring 64 frames long.
struct RunningRecorder
{
    RunningRecorder()
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        recorder->setArrangements(&stereo, &stereo);
        unit->setOperator(recorder);
        root->addChild(unit);
        root->setSampleRate(48000.0);
        root->setBlockSize(kFrames, kFrames);
        recorder->setRingFrames(64);
        root->setDriverProcessing(false);
        root->requestRestart();
        root->processPendingRestarts();
    }
    ~RunningRecorder()
    {
        root->stopProcessing();
        root->removeChild(unit);
    }

    IPtr<StallableRoot> root = IPtr<StallableRoot>::adopt(new StallableRoot());
    IPtr<VstProcessBus> unit = IPtr<VstProcessBus>::adopt(new VstProcessBus("recorder unit"));
    IPtr<SmallRecorder> recorder = IPtr<SmallRecorder>::adopt(new SmallRecorder());
};

// A change held the recorder's unit while the root ran on (a pin's connection, a channel's
// enabling): what was captured stays captured and readable.
TEST_F(VstOpRecorderTest, AUnitResumedAfterAChangeKeepsItsCapture)
{
    RunningRecorder running;
    VstProcessRoot* root = running.root.get();
    VstOpRecorder* recorder = running.recorder.get();
    ASSERT_FALSE(root->isStopped());
    for (int32_t i = 0; i < 3; ++i)
        root->processBuffer(0, 0);
    int64_t first = -1;
    int32_t count = -1;
    ASSERT_TRUE(recorder->getCapturedRange(first, count));
    ASSERT_EQ(first, 0);
    ASSERT_EQ(count, 3 * kFrames);
    std::vector<float> before(2 * kFrames, -1.0f);
    ASSERT_TRUE(recorder->read(kFrames, kFrames, before.data()));

    ASSERT_TRUE(running.unit->suspendForChange());
    running.unit->resumeAfterChange();
    ASSERT_FALSE(root->isStopped());
    ASSERT_TRUE(recorder->getCapturedRange(first, count));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 3 * kFrames);
    std::vector<float> after(2 * kFrames, -2.0f);
    EXPECT_TRUE(recorder->read(kFrames, kFrames, after.data()));
    EXPECT_EQ(after, before);
}

// A stall and the restart that recovers from it start the engine position again from 0: until
// the first block of the new run, the recorder reports nothing captured and reads nothing,
// rather than the previous run's range under positions the new run gives again.
TEST_F(VstOpRecorderTest, AfterAStallAndItsRestartNothingCountsAsCapturedUntilTheNextBlock)
{
    RunningRecorder running;
    StallableRoot* root = running.root.get();
    VstOpRecorder* recorder = running.recorder.get();
    ASSERT_FALSE(root->isStopped());
    for (int32_t i = 0; i < 5; ++i)
        root->processBuffer(0, 0);
    int64_t first = -1;
    int32_t count = -1;
    ASSERT_TRUE(recorder->getCapturedRange(first, count));
    ASSERT_EQ(first + count, 5 * kFrames);
    ASSERT_GT(count, 0);

    root->markStalled();
    root->processBuffer(0, 0);
    // As the mixer restarts a stalled engine.
    root->stopProcessing();
    root->resumeProcessing();
    ASSERT_FALSE(root->isStopped());
    ASSERT_EQ(root->getPosition(), 0);
    std::vector<float> out(2 * kFrames, -1.0f);
    ASSERT_TRUE(recorder->getCapturedRange(first, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(first, 0);
    for (int64_t position : {int64_t(0), int64_t(2 * kFrames), int64_t(-kFrames)})
        EXPECT_FALSE(recorder->read(position, kFrames, out.data())) << position;

    root->processBuffer(0, 0);
    ASSERT_TRUE(recorder->getCapturedRange(first, count));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, kFrames);
    EXPECT_TRUE(recorder->read(0, kFrames, out.data()));
}

} // namespace
} // namespace vorn
