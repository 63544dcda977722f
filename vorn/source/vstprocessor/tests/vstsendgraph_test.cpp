// Tests of a graph of channels with metered splitters whose sends and main outputs meet in two
// busses: the same bits on the driver thread alone and spread over workers, with no allocation
// on the processing threads, while a send is switched on and its level changes.
#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrealtimethread.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::RealtimeAllocationGuard;
using testing::TestRoot;
using testing::TestUnit;

// Renders one graph twice, once on the driver thread alone and once with three workers, and
// compares each block of both busses sample by sample. Each of 16 channel units runs a generated
// signal through a splitter to the main bus and, once its send is enabled, to the fx bus as well.
// All units hang under one root, which gets its workers and its restart after the graph is built
// and before the first block. Sends change only between blocks, and the busses are read only after
// every worker has caught up with the root.
constexpr int32_t kFrames = 64;

// A mono source whose samples depend only on its seed and its count of blocks, so two renders get
// identical input. With 64 frames and seed 2, frame 30 of the second block is ((64 + 30) % 89 + 2)
// * 0.001 = 0.007. Since 89 is no divisor of 64, neighbouring blocks differ.
class Signal : public VstOperator
{
public:
    explicit Signal(int32_t seed) : seed_(seed)
    {
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        setOutputArrangement(0, &mono);
        setInputBusCount(0);
    }
    bool process() override
    {
        float* out = getOutputs(0)[0];
        for (int32_t i = 0; i < blockFrames_; ++i)
            out[i] = static_cast<float>((blocks_ * blockFrames_ + i) % 89 + seed_) * 0.001f;
        // Counted once per call: a second process() within a block would shift the rest of the
        // signal.
        ++blocks_;
        return true;
    }

private:
    int32_t seed_;
    int64_t blocks_ = 0;
};

// Runs one channel as a single unit of the graph, so its operators stay in order on whichever
// thread takes the unit.
class ChannelUnit : public TestUnit
{
public:
    bool process() override
    {
        // Both patchers refresh their ring before the signal and the splitter run. The send is not
        // processed here by name, as it belongs to the splitter.
        main->refreshRing();
        send->refreshRing();
        signal->process();
        splitter->process();
        main->process();
        // The base class comes last, when the channel's output for this block is done.
        return TestUnit::process();
    }
    IPtr<Signal> signal;
    IPtr<VstOpChannelVuSplitter> splitter;
    IPtr<VstOpOutputPatcher> main;
    IPtr<VstOpOutputPatcher> send;
};

// Runs the bus first and then the base class, in the same order as the channels.
class BusUnit : public TestUnit
{
public:
    bool process() override
    {
        bus->process();
        return TestUnit::process();
    }
    IPtr<VstOpBus> bus;
};

struct Rendered
{
    std::vector<std::vector<float>> main;
    std::vector<std::vector<float>> fx;
    // Starts at -1, so a result that was never filled in cannot pass for a count of zero.
    int64_t allocations = -1;
};

// Builds a new graph, renders the given number of blocks and returns both busses' samples. An
// empty worker list leaves the driver thread alone.
Rendered render(const std::vector<int32_t>& workers, int32_t blocks)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(48000.0);
    // The ramp length is derived from the block size and rate, and setUp hands the root's values
    // on to every operator, so all of them ramp over the same frames.
    root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, 48000.0));
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    const int32_t speaker = mono.getSpeakerType(0);
    auto setUp = [&](VstOperator* op) {
        op->setRoot(root);
        op->setSampleRate(48000.0);
        op->setBlockSize(root->getBlockFrames(), root->getRampFrames());
        op->setSlotCount(1);
    };
    auto makeBus = [&](const char* name) {
        auto unit = IPtr<BusUnit>::adopt(new BusUnit());
        unit->bus = IPtr<VstOpBus>::adopt(new VstOpBus(name));
        unit->bus->setArrangements(&mono, &mono);
        setUp(unit->bus);
        return unit;
    };
    IPtr<BusUnit> mainBus = makeBus("main");
    IPtr<BusUnit> fxBus = makeBus("fx");
    std::vector<IPtr<ChannelUnit>> channels;
    for (int32_t c = 0; c < 16; ++c) {
        auto unit = IPtr<ChannelUnit>::adopt(new ChannelUnit());
        unit->signal = IPtr<Signal>::adopt(new Signal(c));
        unit->splitter = IPtr<VstOpChannelVuSplitter>::adopt(new VstOpChannelVuSplitter("splitter", 1));
        unit->splitter->setArrangements(&mono, &mono);
        unit->main = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("main"));
        unit->send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
        for (VstOperator* op : {static_cast<VstOperator*>(unit->signal.get()), static_cast<VstOperator*>(unit->splitter.get()),
                                static_cast<VstOperator*>(unit->main.get()), static_cast<VstOperator*>(unit->send.get())})
            setUp(op);
        unit->main->setDestination(mainBus->bus);
        // The main output and the send of a channel end in different busses; the send's target is
        // given together with its patcher.
        unit->splitter->setSend(0, unit->send, fxBus->bus);
        EXPECT_TRUE(unit->splitter->connectInput(unit->signal, 0, speaker, 0, speaker));
        EXPECT_TRUE(unit->main->connectInput(unit->splitter, 0, speaker, 0, speaker));
        unit->splitter->setMetering(true);
        // Levels cycle through 0.125, 0.25, 0.375 and 0.5. Setting one does not switch the send
        // on, which happens at block 3.
        unit->splitter->setSendLevel(0, 0.125f * static_cast<float>(c % 4 + 1));
        unit->signal->prepareBuffers(pool);
        unit->splitter->prepareBuffers(pool);
        unit->main->prepareBuffers(pool);
        unit->splitter->start();
        // Under the unit, so that the operators (and the send patchers under the splitter)
        // find the root whose position stamps the blocks.
        for (VstOperator* op : {static_cast<VstOperator*>(unit->signal.get()), static_cast<VstOperator*>(unit->splitter.get()),
                                static_cast<VstOperator*>(unit->main.get())})
            unit->addChild(op);
        root->addChild(unit);
        // Both busses are fed from the unit, although the fx bus hears nothing from it until the
        // send is enabled.
        mainBus->feedFrom(unit);
        fxBus->feedFrom(unit);
        channels.push_back(unit);
    }
    for (BusUnit* unit : {mainBus.get(), fxBus.get()}) {
        unit->bus->prepareBuffers(pool);
        unit->bus->start();
        unit->addChild(unit->bus);
        root->addChild(unit);
    }
    root->createWorkers(workers);
    root->requestRestart();
    root->processPendingRestarts();

    Rendered rendered;
    // Reset after the set-up, whose many allocations must not count.
    RealtimeAllocationGuard::reset();
    for (int32_t b = 0; b < blocks; ++b) {
        // Control-side changes between blocks: the sends go on, then one level changes.
        if (b == 3) {
            for (const IPtr<ChannelUnit>& unit : channels)
                unit->splitter->setSendEnabled(0, true);
        }
        // Channel 5 started at 0.25, as 5 % 4 + 1 is 2 eighths.
        if (b == 12)
            channels[5]->splitter->setSendLevel(0, 0.9f);
        {
            // The guard's scope ends before the results are copied, since those vectors allocate.
            RealtimeAllocationGuard guard;
            root->processBuffer(0, int64_t(b) * kFrames);
        }
        // A worker may still be busy when processBuffer returns. Reading the busses before each
        // worker's slot equals the root's ring slot could catch a half-rendered block. With no
        // workers the loop is skipped.
        for (int32_t w = 0; w < root->countWorkers(); ++w) {
            while (root->getWorker(w)->getSlot() != root->getRingSlot())
                std::this_thread::yield();
        }
        const float* main = mainBus->bus->getOutputs(0)[0];
        const float* fx = fxBus->bus->getOutputs(0)[0];
        // Copied at once, as later blocks render into the busses' buffers again.
        rendered.main.emplace_back(main, main + kFrames);
        rendered.fx.emplace_back(fx, fx + kFrames);
    }
    // Processing stops before the count is read, so no block can still add to it.
    root->stopProcessing();
    rendered.allocations = RealtimeAllocationGuard::count();
    return rendered;
}

class SendGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
    }
    void TearDown() override
    {
        // Releases in the reverse order of SetUp.
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }
};

TEST_F(SendGraphTest, ChannelsWithSendsRenderTheSameBitsOnWorkersWithoutAllocating)
{
    constexpr int32_t kBlocks = 24;
    Rendered single = render({}, kBlocks);
    Rendered spread = render({1, 2, 3}, kBlocks);
    // Must hold before the loop, which indexes both renders by the size of the first.
    ASSERT_EQ(single.main.size(), spread.main.size());
    for (size_t b = 0; b < single.main.size(); ++b) {
        ASSERT_EQ(single.main[b], spread.main[b]) << "main block " << b;
        ASSERT_EQ(single.fx[b], spread.fx[b]) << "fx block " << b;
    }
    // Guards against two silent renders, which would compare equal.
    EXPECT_NE(single.main[0][10], 0.0f);
    // No send runs before block 3; it ramps in there and carries its level afterwards.
    EXPECT_EQ(single.fx[2][kFrames - 1], 0.0f);
    // The last frame is taken because the ramp has come furthest there.
    EXPECT_NE(single.fx[3][kFrames - 1], 0.0f);
    EXPECT_NE(single.fx[12], single.fx[11]);
    EXPECT_EQ(single.allocations, 0);
    EXPECT_EQ(spread.allocations, 0);
}

} // namespace
} // namespace vorn
