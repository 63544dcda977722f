// Tests of the export bus and the export thread: the ring's size, the range cut out of the
// blocks of a rendered channel, a refusing sink, a full ring, the ring wait and its time-out,
// and the thread's life with several busses.
#include "vstprocessor/vstopexportbus.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/exporttesting.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include "addressspacelimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vorn {
namespace {

using testing::RealtimeAllocationGuard;
using testing::RecordingSink;
using testing::SampleSource;
using testing::TestRoot;
using testing::exportSample;
using testing::exportSource;

constexpr int32_t kFrames = 64;
constexpr double kRate = 48000.0;

class VstOpExportBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
        root_ = IPtr<TestRoot>::adopt(new TestRoot());
        root_->setSampleRate(kRate);
        root_->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, kRate));
    }
    void TearDown() override
    {
        root_->stopProcessing();
        for (auto& channel : channels_)
            channel->setOutputBus(nullptr);
        channels_.clear();
        sources_.clear();
        for (auto& unit : units_)
            root_->removeChild(unit);
        units_.clear();
        root_ = nullptr;
        VstOpExportBus::setClock(nullptr);
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    // An export bus unit under the root; the bus is held by the unit.
    VstOpExportBus* addExportBus(IAudioExportProcessor* sink)
    {
        auto bus = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("Export", kVstBusDefault, sink));
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        bus->setArrangements(&stereo, &stereo);
        auto unit = IPtr<VstProcessBus>::adopt(new VstProcessBus("export"));
        unit->setOperator(bus);
        root_->addChild(unit);
        units_.push_back(IPtr<VstProcessUnit>(unit.get()));
        return bus;
    }
    // A channel playing the test signal from the first sample on into the bus.
    void addChannel(VstOpBus* destination, int64_t firstSample)
    {
        auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
        root_->addChild(channel);
        IPtr<SampleSource> source = exportSource(firstSample);
        channel->setSource(source);
        channel->setOutputBus(destination);
        sources_.push_back(source);
        channels_.push_back(channel);
    }
    // Renders offline from the sample on, block by block, with the allocations on the rendering
    // thread counted.
    void renderOffline(int64_t from, int32_t blocks)
    {
        root_->requestRestart();
        root_->processPendingRestarts();
        root_->setOfflineMode(true);
        root_->processPendingRestarts();
        ASSERT_FALSE(root_->isStopped());
        root_->setOfflinePosition(from);
        RealtimeAllocationGuard::reset();
        for (int32_t b = 0; b < blocks; ++b) {
            RealtimeAllocationGuard guard;
            root_->processOffline();
        }
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
    }

    // Outlives the graph, whose busses may hand it blocks until they are destroyed.
    RecordingSink sink_;
    IPtr<TestRoot> root_;
    std::vector<IPtr<VstProcessUnit>> units_;
    std::vector<IPtr<SampleSource>> sources_;
    std::vector<IPtr<VstProcessChannel>> channels_;
};

TEST_F(VstOpExportBusTest, RingHoldsAboutThreeSecondsOfBlocksAndAtLeastFive)
{
    RecordingSink sink;
    struct Case
    {
        double rate;
        int32_t frames;
        int32_t ring;
    };
    const Case cases[] = {{44100.0, 512, 258}, {44100.0, 65536, 5}, {48000.0, 64, 2250}, {8000.0, 8192, 5}};
    for (const Case& c : cases) {
        auto bus = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("Export", kVstBusDefault, &sink));
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        bus->setArrangements(&stereo, &stereo);
        bus->setSampleRate(c.rate);
        bus->setBlockSize(c.frames, 0);
        auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
        EXPECT_TRUE(bus->prepareBuffers(pool));
        EXPECT_EQ(bus->getRingSize(), c.ring) << c.frames;
        // Without an export thread every push fails.
        VstExportThread::stopExportThread();
        float* source[2] = {VstProcessRoot::getSilenceBuffer(), VstProcessRoot::getSilenceBuffer()};
        EXPECT_FALSE(bus->pushBlock(0, 1, source, 1));
    }
}

TEST_F(VstOpExportBusTest, BlocksAroundTheRangeGiveExactlyTheRangesSamples)
{
    struct Case
    {
        int64_t from;   // first rendered sample
        int64_t start;  // range
        int64_t end;
        int32_t blocks;
    };
    // Pre-roll into a range start inside a block; a range inside one block; a range that ends
    // on a block's border; rendering that begins behind the range.
    const Case cases[] = {{-100, 30, 300, 8}, {1000, 1010, 1050, 3}, {0, 64, 192, 5}, {500, 100, 200, 3}};
    for (const Case& c : cases) {
        RecordingSink sink;
        VstOpExportBus* bus = addExportBus(&sink);
        bus->setRange(c.start, c.end);
        addChannel(bus, c.from);
        renderOffline(c.from, c.blocks);
        ASSERT_TRUE(bus->waitForRing(true, 1000));
        EXPECT_FALSE(bus->hasFailed());
        const std::vector<RecordingSink::Block> blocks = sink.taken();
        int64_t next = c.start;
        for (const RecordingSink::Block& block : blocks) {
            EXPECT_EQ(block.start, next);
            EXPECT_EQ(block.end - block.start, block.frames);
            ASSERT_EQ(block.channels.size(), 2u);
            for (int32_t f = 0; f < block.frames; ++f) {
                for (int32_t ch = 0; ch < 2; ++ch) {
                    ASSERT_EQ(block.channels[size_t(ch)][size_t(f)], exportSample(block.start + f, ch))
                        << "sample " << block.start + f;
                }
            }
            next = block.end;
        }
        const int64_t expectedEnd = c.from >= c.end ? c.start : c.end;
        EXPECT_EQ(next, expectedEnd) << "range " << c.start << " to " << c.end;
        if (c.from < c.start && c.start - c.from < kFrames) {
            ASSERT_FALSE(blocks.empty());
            EXPECT_EQ(blocks.front().start, c.start);
        }
        root_->stopProcessing();
        root_->setOfflineMode(false);
        for (auto& channel : channels_) {
            channel->setOutputBus(nullptr);
            root_->removeChild(channel);
        }
        channels_.clear();
        for (auto& unit : units_)
            root_->removeChild(unit);
        units_.clear();
    }
}

TEST_F(VstOpExportBusTest, OutputBeforeTheRangeStartIsSilence)
{
    RecordingSink& sink = sink_;
    VstOpExportBus* bus = addExportBus(&sink);
    bus->setRange(40, 1000);
    addChannel(bus, 0);
    renderOffline(0, 1);
    const float* left = bus->getOutputs(0)[0];
    for (int32_t f = 0; f < kFrames; ++f)
        EXPECT_EQ(left[f], f < 40 ? 0.0f : exportSample(f, 0)) << f;
    EXPECT_EQ(bus->getBlockStart(), 0);
}

TEST_F(VstOpExportBusTest, RefusingSinkFailsTheBusAndKeepsTheRecord)
{
    RecordingSink& sink = sink_;
    sink.refuseFrom = 2;
    VstOpExportBus* bus = addExportBus(&sink);
    bus->setRange(0, 100000);
    addChannel(bus, 0);
    renderOffline(0, 6);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!bus->hasFailed() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(bus->hasFailed());
    EXPECT_EQ(sink.taken().size(), 2u);
    EXPECT_EQ(bus->countFilledRecords(), 4);
    EXPECT_FALSE(bus->waitForRing(true, 1000));
}

TEST_F(VstOpExportBusTest, FullRingFailsThePushAndTheBus)
{
    RecordingSink& sink = sink_;
    sink.holdMs = 5000;
    VstOpExportBus* bus = addExportBus(&sink);
    bus->setSampleRate(8000.0);
    bus->setBlockSize(kFrames, 0);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    ASSERT_TRUE(bus->prepareBuffers(pool));
    ASSERT_EQ(bus->getRingSize(), 375);
    float* source[2] = {VstProcessRoot::getSilenceBuffer(), VstProcessRoot::getSilenceBuffer()};
    // The sink holds the first record, so the ring takes ringSize - 1 records in all.
    int32_t pushed = 0;
    while (pushed < 1000 && bus->pushBlock(pushed, pushed + 1, source, 1))
        ++pushed;
    EXPECT_EQ(pushed, 374);
    sink.release();
    ASSERT_TRUE(bus->waitForRing(true, 1000));
    EXPECT_EQ(sink.taken().size(), 374u);
    // A push of more frames than a block is refused.
    EXPECT_FALSE(bus->pushBlock(0, kFrames + 1, source, kFrames + 1));
}

std::atomic<int64_t> gFakeNow{0};
int64_t jumpingClock()
{
    return gFakeNow.fetch_add(1000);
}

TEST_F(VstOpExportBusTest, RingThatDoesNotDrainGivesUpStopsTheRootAndTheThread)
{
    RecordingSink& sink = sink_;
    sink.holdMs = 1000;
    sink.refuseFrom = 0;
    VstOpExportBus* bus = addExportBus(&sink);
    bus->setRange(0, 100000);
    addChannel(bus, 0);
    renderOffline(0, 2);
    ASSERT_FALSE(root_->isStopped());
    const int32_t restarts = root_->getPendingRestarts();
    VstOpExportBus::setClock(&jumpingClock);
    EXPECT_FALSE(bus->waitForRing(true, 0));
    EXPECT_TRUE(bus->hasFailed());
    EXPECT_TRUE(root_->isStopped());
    EXPECT_EQ(root_->getPendingRestarts(), restarts + 1);
    EXPECT_EQ(VstExportThread::instance(), nullptr);
}

TEST_F(VstOpExportBusTest, SinkThatRefusesDuringTheWaitEndsItAtOnce)
{
    RecordingSink& sink = sink_;
    sink.holdMs = 200;
    sink.refuseFrom = 0;
    VstOpExportBus* bus = addExportBus(&sink);
    bus->setRange(0, 100000);
    addChannel(bus, 0);
    renderOffline(0, 2);
    ASSERT_FALSE(bus->hasFailed());
    // The ring can never drain: the wait ends with the refusal, not after a minute and ten seconds.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(bus->waitForRing(true, 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_TRUE(bus->hasFailed());
    EXPECT_NE(VstExportThread::instance(), nullptr);
}

TEST_F(VstOpExportBusTest, WaitWithoutThreadFails)
{
    RecordingSink& sink = sink_;
    VstOpExportBus* bus = addExportBus(&sink);
    VstExportThread::stopExportThread();
    EXPECT_FALSE(bus->waitForRing(false, 0));
    EXPECT_TRUE(bus->hasFailed());
}

// An export thread the system refuses (the thread limit reached, no room for its stack) is not
// kept as the export's thread: nothing would drain the ring, and the export would wait for it
// before it failed. The bus fails at once, and a later bus gets a thread of its own.
TEST_F(VstOpExportBusTest, AnExportThreadTheSystemRefusesFailsTheBusAtOnce)
{
    testing::runWhereThreadsCanBeRefused([this] {
        VstOpExportBus* bus = nullptr;
        {
            const testing::AddressSpaceLimit limit(uint64_t(2) << 20);
            ASSERT_TRUE(limit.isSet());
            bus = addExportBus(&sink_);
        }
        EXPECT_EQ(VstExportThread::instance(), nullptr);
        EXPECT_FALSE(bus->waitForRing(false, 0));
        EXPECT_TRUE(bus->hasFailed());
        RecordingSink sink;
        auto later = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("Later", kVstBusDefault, &sink));
        EXPECT_NE(VstExportThread::instance(), nullptr);
        EXPECT_TRUE(later->waitForRing(false, 0));
        later = nullptr;
        EXPECT_EQ(VstExportThread::instance(), nullptr);
    });
}

// A bus made while the system refused the thread is in no thread's list: a thread that a later
// bus gets never drains it, so the bus stays failed rather than waiting on that thread.
TEST_F(VstOpExportBusTest, ABusMadeWithoutAThreadStaysFailedWhenALaterBusGetsOne)
{
    testing::runWhereThreadsCanBeRefused([this] {
        VstOpExportBus* bus = nullptr;
        {
            const testing::AddressSpaceLimit limit(uint64_t(2) << 20);
            ASSERT_TRUE(limit.isSet());
            bus = addExportBus(&sink_);
        }
        ASSERT_EQ(VstExportThread::instance(), nullptr);
        RecordingSink sink;
        auto later = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("Later", kVstBusDefault, &sink));
        ASSERT_NE(VstExportThread::instance(), nullptr);
        EXPECT_TRUE(bus->hasFailed());
        EXPECT_FALSE(bus->waitForRing(false, 0));
        EXPECT_TRUE(later->waitForRing(false, 0));
    });
}

TEST_F(VstOpExportBusTest, DestroyingOneOfTwoBussesStopsTheThreadAndTheOtherCannotPush)
{
    RecordingSink sink;
    auto first = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("A", kVstBusDefault, &sink));
    VstExportThread* thread = VstExportThread::instance();
    ASSERT_NE(thread, nullptr);
    auto second = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("B", kVstBusDefault, &sink));
    EXPECT_EQ(VstExportThread::instance(), thread);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    second->setArrangements(&mono, &mono);
    second->setSampleRate(kRate);
    second->setBlockSize(kFrames, 0);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    ASSERT_TRUE(second->prepareBuffers(pool));
    float* source[1] = {VstProcessRoot::getSilenceBuffer()};
    EXPECT_TRUE(second->pushBlock(0, 1, source, 1));
    first = nullptr;
    EXPECT_EQ(VstExportThread::instance(), nullptr);
    EXPECT_FALSE(second->pushBlock(1, 2, source, 1));
    // A later bus starts a new thread.
    auto third = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("C", kVstBusDefault, &sink));
    EXPECT_NE(VstExportThread::instance(), nullptr);
}

TEST_F(VstOpExportBusTest, ClassRecordAndCopyWithoutRing)
{
    EXPECT_STREQ(VstOpExportBus::metaClass.base->className, "VstOpBus");
    RecordingSink sink;
    auto bus = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("Export", kVstBusGroup, &sink));
    EXPECT_EQ(bus->getSilentFrames(), -1);
    EXPECT_FALSE(bus->isFinished());
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    bus->setArrangements(&stereo, &stereo);
    bus->setSampleRate(kRate);
    bus->setBlockSize(kFrames, 0);
    bus->setRange(5, 99);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    ASSERT_TRUE(bus->prepareBuffers(pool));
    auto copy = IPtr<VstOpExportBus>::adopt(static_cast<VstOpExportBus*>(bus->clone()));
    EXPECT_TRUE(copy->isTypeOf("VstOpExportBus"));
    EXPECT_TRUE(copy->isTypeOf("VstOpBus"));
    EXPECT_EQ(copy->getRangeStart(), 5);
    EXPECT_EQ(copy->getRangeEnd(), 99);
    EXPECT_EQ(copy->getSink(), &sink);
    EXPECT_EQ(copy->getBusType(), kVstBusGroup);
    EXPECT_EQ(copy->getRingSize(), bus->getRingSize());
    float* source[2] = {VstProcessRoot::getSilenceBuffer(), VstProcessRoot::getSilenceBuffer()};
    EXPECT_FALSE(copy->pushBlock(0, 1, source, 1));
    EXPECT_TRUE(bus->pushBlock(0, 1, source, 1));
}

} // namespace
} // namespace vorn
